/*
 * Tests the rotozoomer scene and the palette transition after it. The checks are the rotozoom grid
 * taken from RotoClock, the warp that begins at position 7, overlay sums that wrap, the scene
 * ending only when position 9 is reached, and the state the transition leaves. The fixture hooks
 * every frame and records the screen, the music poll and the warp phase. It skips the first hook,
 * which comes before any frame. A final RecordScreen after the scene captures the last frame, so
 * each recorded entry pairs a finished frame with the poll that decided it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "fx/rotozoom.h"
#include "fx/tables.h"
#include "fx/warp.h"
#include "scenes/scenes.h"
#include "show/music_sync.h"
#include "show/scene_state.h"
#include "tests/support/scene_machine.h"
#include "tests/support/test_songs.h"

namespace {

int At(int x, int y) {
  return y * FrameWidth + x;
}

// Positions 0 to 8 of one row (10 ms) each, then position 9.
const std::vector<int> QuickToNine = {1, 1, 1, 1, 1, 1, 1, 1, 1, 64};

class RotozoomerTest : public SceneMachine {
 protected:
  struct Seen {
    Frame screen;
    MusicInformation poll;  // the poll that decided the frame
    std::uint16_t phase;    // the warp phase after it
  };

  // Each frame's hook sees the frame before it finished; the first comes before any frame.
  void RecordFrames() {
    machine().OnFrame([this] {
      // The post-increment makes the very first call record nothing; every later call records the
      // frame just finished.
      if (hooks_++ > 0) RecordScreen();
    });
  }
  void RecordScreen() { seen_.push_back({FrameOf(Screen), *MusicInfo, RotoWarpOffset}); }

  int hooks_ = 0;
  std::vector<Seen> seen_;
};

TEST_F(RotozoomerTest, GridFollowsTheFrameClock) {
  struct Case {
    std::uint16_t clock, startU, startV, zoom;
    int angle;
    std::uint16_t pivotColumn, pivotRow;
  };
  const Case cases[] = {
      {100, 9600, 160, 668, 10, 124, 83},
      {301, 3872, 14784, 310, 45, 31, 15},
      {65535, 15424, 7776, 1032, 60, 60, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock);
    StartScenes(test_songs::PositionRows(QuickToNine));
    RotoClock = c.clock;
    bool checked = false;
    // The first frame's samples, before the blur.
    machine().OnFrame([&] {
      if (checked) return;
      checked = true;
      // RotoClock advances by one per frame. For 65535 the cast wraps the expected value to 0.
      EXPECT_EQ(RotoClock, static_cast<std::uint16_t>(c.clock + 1));
      EXPECT_EQ(PivotColumn, c.pivotColumn);
      EXPECT_EQ(PivotRow, c.pivotRow);
      std::vector<std::uint8_t> samples(BlockSize, 0);
      // The expected samples come from the same Rotozoom call with the case's grid, a step of 2
      // and XorTexture.
      Rotozoom(c.startU, c.startV, c.zoom, c.angle, 2, XorTexture, samples.data());
      for (int r = 0; r < 100; ++r) {
        for (int s = 0; s < 80; ++s) {
          // Samples sit at column 2 + 4s of every second row. That gives 100 rows of 80 samples,
          // read before the blur touches them.
          const int p = 2 + 2 * FrameWidth * r + 4 * s;
          // ASSERT inside the hook only leaves the lambda, so the flag checked after the scene is
          // what proves the hook ran.
          ASSERT_EQ(Buffer0[p], samples[p]) << "sample " << s << " of row " << r;
        }
      }
    });
    PlayRotozoomer();
    EXPECT_TRUE(checked);
  }
}

TEST_F(RotozoomerTest, WarpStartsAtPositionSevenWithPhaseZeroAndBothBranchesShowOneWindow) {
  // Positions 5 to 8 of three rows each: a few frames of each.
  StartScenes(test_songs::PositionRows({1, 1, 1, 1, 1, 3, 3, 3, 3, 64}));
  // A black texture and sample buffer leave the overlay alone on the frame.
  std::fill(Buffer4, Buffer4 + BlockSize, 0);
  // A gradient, truncated to a byte, so that warped and plain windows differ visibly.
  for (int p = 0; p < FrameSize; ++p)
    Buffer2[p] = static_cast<std::uint8_t>(p % 320 * 3 + p / 320 * 5);
  std::vector<std::uint8_t> overlaid(BlockSize, 0);
  // 1280 is row 4, column 0 and 62389 is row 194, column 309. Over a black blur the overlay there
  // is Buffer2 / 4.
  for (int o = 1280; o <= 62389; ++o) overlaid[o] = Buffer2[o] / 4;
  // Before position 7 the screen shows only the window x 11..308, y 5..193 of the overlay.
  Frame plain(FrameSize, 0);
  for (int y = 5; y <= 193; ++y) {
    for (int x = 11; x <= 308; ++x) plain[At(x, y)] = overlaid[At(x, y)];
  }
  auto warped = [&](unsigned phase) {
    std::vector<std::uint8_t> out(BlockSize, 0);
    WarpBuffer(overlaid.data(), out.data(), 11, 308, 5, 193, WarpTable2, WarpTable1,
               WarpForm::Separable, phase);
    return Frame(out.begin(), out.begin() + FrameSize);
  };

  RecordFrames();
  PlayRotozoomer();
  RecordScreen();

  int plainFrames = 0, warpedFrames = 0;
  for (std::size_t i = 0; i < seen_.size(); ++i) {
    const Seen& s = seen_[i];
    SCOPED_TRACE(testing::Message() << "frame " << i << " in position " << s.poll.Position);
    if (s.poll.Position < 7) {
      ++plainFrames;
      EXPECT_TRUE(s.screen == plain);
      EXPECT_EQ(s.phase, 0);
    } else {
      ++warpedFrames;
      // The k-th warped frame leaves phase 10k but was drawn at phase 10k - 10. For example, the
      // first warped frame leaves 10 and shows phase 0, so the warp starts at phase zero.
      EXPECT_EQ(s.phase, 10 * warpedFrames);
      EXPECT_TRUE(s.screen == warped(s.phase - 10u));
    }
  }
  EXPECT_GE(plainFrames, 2);
  EXPECT_GE(warpedFrames, 4);
  EXPECT_EQ(seen_.back().poll.Position, 9);

  // The scene's palette, twice over the 256 entries; the fade palettes are left alone.
  const std::array<std::array<int, 4>, 7> entries = {{{0, 0, 0, 0},
                                                      {31, 0, 31, 0},
                                                      {63, 31, 63, 31},
                                                      {64, 23, 63, 39},
                                                      {65, 31, 63, 31},
                                                      {127, 0, 1, 0},
                                                      {192, 23, 63, 39}}};
  // Entry 64 and entry 192 hold the same colour, as do 0 and 128 in the table's pattern. This is
  // the scene's palette repeated across both halves.
  for (const auto& [e, red, green, blue] : entries) {
    EXPECT_EQ(machine().Dac()[3 * e], red) << e;
    EXPECT_EQ(machine().Dac()[3 * e + 1], green) << e;
    EXPECT_EQ(machine().Dac()[3 * e + 2], blue) << e;
  }
  EXPECT_EQ(CurrentPalette, Flat(0));
  EXPECT_EQ(TargetPalette, TitleRamp);
}

TEST_F(RotozoomerTest, OverlaySumsWrap) {
  StartScenes(test_songs::PositionRows(QuickToNine));
  // A flat 201 settles at 200 under the blur.
  std::fill(Buffer4, Buffer4 + BlockSize, 201);
  std::fill(Buffer0, Buffer0 + FrameSize, 201);
  std::fill(Buffer2, Buffer2 + FrameSize, 240);
  RecordFrames();
  PlayRotozoomer();
  ASSERT_FALSE(seen_.empty());
  EXPECT_LT(seen_[0].poll.Position, 7);
  // The blur settles the flat 201 at 200. Adding 240 / 4 = 60 gives 260, which wraps to 4.
  EXPECT_EQ(seen_[0].screen[At(160, 100)], (200 + 240 / 4) % 256);
}

TEST_F(RotozoomerTest, EndsOnlyAtPositionNineExactly) {
  // Position 8 jumps over position 9 to position 10, and the song repeats.
  s3m::Song song = test_songs::PositionRows({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 64});
  song.patterns[8].cells[0][0] = {.effect = s3m::PositionJump, .info = 10};
  // With no position 9, only the escape key one second in ends the run, with exit code 0 and the
  // farewell line.
  StartScenes(song, {.escAt = TicksPerSecond});
  RecordFrames();
  const auto exit = ExitOf(PlayRotozoomer);
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->code, 0);
  EXPECT_EQ(machine().Console(), std::string(LoadingLine) + FarewellLine);
  std::vector<int> positions;
  for (const Seen& s : seen_) {
    // Collapses runs of equal positions into a sequence of visits.
    if (positions.empty() || positions.back() != s.poll.Position)
      positions.push_back(s.poll.Position);
  }
  EXPECT_EQ(std::count(positions.begin(), positions.end(), 9), 0);
  EXPECT_GE(std::count(positions.begin(), positions.end(), 10), 2) << "the song went round";
}

// The transition takes no time: it sets the DAC and CurrentPalette to white, leaves the screen
// untouched, and sets the title ramp as the next target.
TEST_F(RotozoomerTest, TransitionLeavesWhiteOnTheScreenAndTheTitleRampToFadeTo) {
  StartScenes(test_songs::Silent({0}));
  for (int p = 0; p < FrameSize; ++p) Screen[p] = static_cast<std::uint8_t>(p);
  const Frame screen = FrameOf(Screen);
  ShowPalette(Flat(17));
  TargetPalette = Flat(5);
  const Ticks before = machine().Now();
  PlayPaletteTransition();
  EXPECT_EQ(machine().Dac(), Flat(63));
  EXPECT_EQ(CurrentPalette, Flat(63));
  EXPECT_EQ(TargetPalette, TitleRamp);
  EXPECT_TRUE(FrameOf(Screen) == screen);
  EXPECT_EQ(machine().Now(), before);
}

}  // namespace
