// The show's soundtrack as libopenmpt plays it: the places the scenes wait for, the time
// between them, its length and its level.

#include "tools/data/soundtrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <libopenmpt/libopenmpt.hpp>
#include <map>
#include <sstream>

#include "show/music_sync.h"
#include "tests/support/test_machine.h"

namespace {

constexpr int Rate = 44100;

struct Place {
  int position, row;
  auto operator<=>(const Place&) const = default;
};
void PrintTo(const Place& p, std::ostream* out) {
  *out << p.position << "/" << p.row;
}

// The whole song rendered once: when each place is first heard, and the sound.
struct Rendering {
  std::string log;
  std::string warnings;
  std::map<Place, double> firstHeard;
  std::vector<Place> visits;  // each place once, in playing order
  double seconds = 0;
  float peak = 0;
  std::map<int, double> rmsOfPosition;  // in dB below full scale
};

Rendering Render(const std::vector<std::uint8_t>& file) {
  Rendering r;
  std::ostringstream log;
  openmpt::module module(file, log);
  r.log = log.str();
  r.warnings = module.get_metadata("warnings");
  std::vector<float> block(2 * 256);
  std::map<int, std::pair<double, long>> energy;
  long frames = 0;
  for (;;) {
    const Place place{module.get_current_order(), module.get_current_row()};
    const std::size_t got = module.read_interleaved_stereo(Rate, 256, block.data());
    if (got == 0) break;
    // The last block of the song already reports the start it would return to.
    if (!r.visits.empty() && place.position < r.visits.back().position) continue;
    if (r.visits.empty() || r.visits.back() != place) r.visits.push_back(place);
    r.firstHeard.emplace(place, static_cast<double>(frames) / Rate);
    auto& [sum, count] = energy[place.position];
    for (std::size_t i = 0; i < 2 * got; ++i) {
      r.peak = std::max(r.peak, std::abs(block[i]));
      sum += block[i] * block[i];
    }
    count += static_cast<long>(2 * got);
    frames += static_cast<long>(got);
  }
  r.seconds = static_cast<double>(frames) / Rate;
  for (const auto& [position, e] : energy) {
    r.rmsOfPosition[position] = 10 * std::log10(e.first / e.second);
  }
  return r;
}

class SoundtrackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    song_ = new s3m::Song(Soundtrack());
    rendering_ = new Rendering(Render(s3m::WriteModule(*song_)));
  }
  static void TearDownTestSuite() {
    delete song_;
    delete rendering_;
  }
  static const s3m::Song& song() { return *song_; }
  static const Rendering& rendering() { return *rendering_; }
  static double At(Place p) {
    const auto it = rendering().firstHeard.find(p);
    return it == rendering().firstHeard.end() ? -1.0 : it->second;
  }

 private:
  static inline s3m::Song* song_ = nullptr;
  static inline Rendering* rendering_ = nullptr;
};

// The row after which the pattern breaks, or its last row.
int LastRow(const s3m::Pattern& pattern) {
  for (int row = 0; row < s3m::Rows; ++row) {
    for (const s3m::Cell& c : pattern.cells[row]) {
      if (c.effect == s3m::PatternBreak) return row;
    }
  }
  return s3m::Rows - 1;
}

TEST_F(SoundtrackTest, LoadsWithoutAWarning) {
  EXPECT_EQ(rendering().log, "");
  EXPECT_EQ(rendering().warnings, "");
}

TEST_F(SoundtrackTest, PlaysEveryPositionInOrderTakingItsBreak) {
  ASSERT_EQ(song().orders.size(), 25u);
  std::vector<Place> expected;
  for (int position = 0; position < 25; ++position) {
    const int last = LastRow(song().patterns[song().orders[position]]);
    for (int row = 0; row <= last; ++row) expected.push_back({position, row});
  }
  const auto& visits = rendering().visits;
  const auto differ = std::mismatch(visits.begin(), visits.end(), expected.begin(), expected.end());
  if (differ.first != visits.end() || differ.second != expected.end()) {
    ADD_FAILURE() << "heard "
                  << (differ.first == visits.end() ? "the end"
                                                   : ::testing::PrintToString(*differ.first))
                  << " where "
                  << (differ.second == expected.end() ? "the end"
                                                      : ::testing::PrintToString(*differ.second))
                  << " belongs";
  }
}

// Each scene's fade, delay or frames must fit between the places it waits for.
TEST_F(SoundtrackTest, LeavesEachSceneTheTimeItNeeds) {
  struct Need {
    Place from, to;
    double seconds;
    const char* what;
  };
  const double frame = 0.05;  // the free-running scenes draw 20 frames a second
  const Need needs[] = {
      {{0, 0}, {0, 8}, 63 * 0.020, "first title card fades in before the second"},
      {{0, 34}, {1, 48}, 40 * frame, "word montage shows two passes"},
      {{1, 48}, {2, 0}, 63 * 0.005, "first truth card settles"},
      {{2, 0}, {2, 48}, 63 * 0.010, "pear card settles"},
      {{2, 48}, {3, 0}, 63 * 0.010, "pear card fades out"},
      {{3, 0}, {4, 48}, 63 * 0.010 + 0.1 + 128 * frame + 0.3, "mirror morph runs all frames"},
      {{4, 48}, {5, 0}, 63 * 0.005, "morph fades out"},
      {{9, 0}, {9, 16}, 63 * 0.005, "first question condenses"},
      {{9, 56}, {10, 0}, 63 * 0.005, "questions fade out"},
      {{13, 48}, {14, 0}, 63 * 0.005 + 0.2, "animation fades, pictures decode"},
      {{14, 32}, {16, 32}, 3 * 19 * frame, "greetings list shows whole"},
      {{17, 48}, {18, 0}, 63 * 0.005, "greetings fade out"},
      {{22, 0}, {22, 56}, 63 * 0.010, "closing picture settles"},
      {{22, 56}, {23, 0}, 63 * 0.005, "closing picture fades out"},
      {{23, 0}, {23, 32}, 63 * 0.020, "pear lines rise"},
      {{24, 8}, {24, 32}, 63 * 0.030, "last fade-out ends before the show"},
  };
  for (const Need& n : needs) {
    SCOPED_TRACE(n.what);
    ASSERT_GE(At(n.from), 0);
    ASSERT_GE(At(n.to), 0);
    EXPECT_GE(At(n.to) - At(n.from), n.seconds);
  }
}

TEST_F(SoundtrackTest, MorphEndMarkComesSoonAfterTheMorph) {
  // The end mark cuts the morph short when it comes early; when it comes late, the
  // screen stays black: allow about a second.
  const double morph = 63 * 0.010 + 0.1 + 128 * 0.05;
  EXPECT_LE(At({4, 48}) - At({3, 0}), morph + 1.0);
}

TEST_F(SoundtrackTest, ShowLastsThreeToFourMinutes) {
  EXPECT_GE(At({24, 32}), 180.0);
  EXPECT_LE(rendering().seconds, 240.0);
}

TEST_F(SoundtrackTest, NeverClipsAndNeverFallsSilent) {
  EXPECT_LT(rendering().peak, 0.95f);
  EXPECT_GT(rendering().peak, 0.5f);
  for (const auto& [position, rms] : rendering().rmsOfPosition) {
    SCOPED_TRACE(position);
    EXPECT_GT(rms, -30.0);
  }
}

TEST_F(SoundtrackTest, IsTheSameOnEveryBuild) {
  EXPECT_EQ(s3m::WriteModule(Soundtrack()), s3m::WriteModule(song()));
}

// Instruments fill their range without clipping; looped ones cross their seam no harder
// than they step inside the loop, and one-shots start and end at rest.
TEST_F(SoundtrackTest, InstrumentsLoopWithoutAStep) {
  for (const s3m::Sample& s : song().samples) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(s.sixteenBit);
    ASSERT_GT(s.data.size(), 100u);
    int peak = 0;
    for (std::int16_t v : s.data) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 16000);
    EXPECT_LT(peak, 32000);
    if (s.loop) {
      int step = 0;
      for (std::size_t i = s.loopStart + 1; i < s.loopEnd; ++i) {
        step = std::max(step, std::abs(s.data[i] - s.data[i - 1]));
      }
      EXPECT_LE(std::abs(s.data[s.loopStart] - s.data[s.loopEnd - 1]), step);
      EXPECT_EQ(s.loopEnd, s.data.size());
    } else {
      EXPECT_LT(std::abs(s.data.front()), peak / 20);
      EXPECT_LT(std::abs(s.data.back()), peak / 100);
    }
  }
}

bool HasNote(const s3m::Pattern& pattern, int channel) {
  return std::any_of(pattern.cells.begin(), pattern.cells.end(),
                     [channel](const auto& row) { return row[channel].note != s3m::NoNote; });
}

// A looped instrument plays until something stops it: a channel that is silent for a
// whole pattern must have been cut before.
TEST_F(SoundtrackTest, NoHeldNoteRingsOnThroughASilentPattern) {
  for (int channel = 0; channel < song().channels; ++channel) {
    bool ringing = false;
    for (std::size_t position = 0; position < song().orders.size(); ++position) {
      const s3m::Pattern& pattern = song().patterns[song().orders[position]];
      if (!HasNote(pattern, channel)) {
        EXPECT_FALSE(ringing) << "channel " << channel << " at position " << position;
      }
      for (int row = 0; row <= LastRow(pattern); ++row) {
        const s3m::Cell& c = pattern.cells[row][channel];
        if (c.note == s3m::NoteCut || c.volume == 0) ringing = false;
        if (c.instrument != 0) ringing = song().samples[c.instrument - 1].loop;
      }
    }
  }
}

// The show's waits, in the show's order, through the music kit: each ends on its place.
// The animated scenes' end marks are waited for the same way.
class SoundtrackWaitsTest : public TestMachine {};

TEST_F(SoundtrackWaitsTest, EveryWaitOfTheShowEndsOnItsPlace) {
  WriteSong(Soundtrack());
  StartShowState();
  struct Wait {
    bool position;
    std::int16_t value;
    Place expected;
  };
  const Wait waits[] = {
      {false, 8, {0, 8}},    {false, 16, {0, 16}},  {false, 24, {0, 24}},  {false, 34, {0, 34}},
      {true, 1, {1, 0}},     {false, 48, {1, 48}},  {true, 2, {2, 0}},     {false, 48, {2, 48}},
      {true, 3, {3, 0}},     {true, 4, {4, 0}},     {false, 48, {4, 48}},  {true, 5, {5, 0}},
      {true, 7, {7, 0}},     {true, 9, {9, 0}},     {false, 16, {9, 16}},  {false, 32, {9, 32}},
      {false, 48, {9, 48}},  {false, 56, {9, 56}},  {true, 10, {10, 0}},   {true, 13, {13, 0}},
      {false, 48, {13, 48}}, {true, 14, {14, 0}},   {false, 32, {14, 32}}, {true, 16, {16, 0}},
      {false, 32, {16, 32}}, {true, 17, {17, 0}},   {false, 48, {17, 48}}, {true, 18, {18, 0}},
      {true, 19, {19, 0}},   {true, 20, {20, 0}},   {true, 21, {21, 0}},   {true, 22, {22, 0}},
      {false, 56, {22, 56}}, {true, 23, {23, 0}},   {false, 32, {23, 32}}, {true, 24, {24, 0}},
      {false, 8, {24, 8}},   {false, 32, {24, 32}},
  };
  for (const Wait& w : waits) {
    w.position ? WaitPosition(w.value) : WaitRow(w.value);
    EXPECT_EQ((Place{MusicInfo->Position, MusicInfo->Row}), w.expected);
  }
  EXPECT_NEAR(Seconds(machine().Now()), 196.8, 0.1);
}

}  // namespace
