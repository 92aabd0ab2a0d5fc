#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/flash_count.h"
#include "platform/gentle_filter.h"

namespace {

using Colour = std::array<std::uint8_t, 3>;
constexpr Colour Black{0, 0, 0}, White{255, 255, 255};

// A rectangle that takes one colour then the other, `rate` changes a second, on a black
// screen; two seconds of a 70 Hz display.
struct Sequence {
  std::string name;
  int width, height;  // of the rectangle, at the top left
  double changesPerSecond;
  Colour first, second;
  bool over;  // by the rule
  bool red;   // over in red flashes, not general ones
};

const Sequence Sequences[] = {
    {"half-screen black and white at 4 Hz", 160, 100, 8, Black, White, true, false},
    {"half-screen black and white at 2 Hz", 160, 100, 4, Black, White, false, false},
    {"square smaller than the region at 10 Hz", 40, 25, 20, Black, White, false, false},
    {"swing under 10% at 10 Hz", 160, 100, 20, {200, 200, 200}, {210, 210, 210}, false, false},
    // Saturated red and a grey of the same luminance: a red flash, no general one.
    {"saturated red at 4 Hz", 160, 100, 8, {255, 0, 0}, {127, 127, 127}, true, true},
    {"light to lighter at 10 Hz", 320, 200, 20, {245, 245, 245}, White, false, false},
    {"dark to darker at 10 Hz", 320, 200, 20, Black, {60, 60, 60}, false, false},
    {"whole screen at 12 Hz", 320, 200, 24, Black, White, true, false},
};

std::vector<std::uint8_t> Picture(const Sequence& s, std::int64_t frame) {
  std::vector<std::uint8_t> rgb(flash::Pixels * 3, 0);
  const auto phase = static_cast<std::int64_t>(frame * s.changesPerSecond / flash::SampleRate);
  const Colour& colour = phase % 2 == 0 ? s.first : s.second;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x)
      std::memcpy(&rgb[3 * (y * flash::Width + x)], colour.data(), 3);
  }
  return rgb;
}

constexpr std::int64_t Frames = 2 * flash::SampleRate;

TEST(FlashCounterTest, CountsFlashesByTheRule) {
  for (const Sequence& s : Sequences) {
    flash::Counter counter;
    for (std::int64_t f = 0; f < Frames; ++f) counter.Sample(Picture(s, f).data(), f);
    const auto runs = counter.Runs();
    EXPECT_EQ(!runs.empty(), s.over) << s.name;
    for (const flash::OverRun& run : runs) {
      EXPECT_EQ(run.kind, s.red ? flash::Red : flash::General) << s.name;
    }
    if (s.over) {
      // A second holds as many transitions as the rate, give or take the one on its edge.
      EXPECT_NEAR(counter.WorstTransitions(), s.changesPerSecond, 1) << s.name;
    }
  }
}

// A picture repeated counts as it is held: sampling only the changes gives the same.
TEST(FlashCounterTest, HeldPicturesNeedNoSamples) {
  const Sequence& s = Sequences[0];
  flash::Counter every, changes;
  std::vector<std::uint8_t> last;
  for (std::int64_t f = 0; f < Frames; ++f) {
    const auto rgb = Picture(s, f);
    every.Sample(rgb.data(), f);
    if (rgb != last) changes.Sample(rgb.data(), f);
    last = rgb;
  }
  EXPECT_EQ(every.WorstTransitions(), changes.WorstTransitions());
  ASSERT_EQ(every.Runs().size(), changes.Runs().size());
  EXPECT_EQ(every.Runs()[0].first, changes.Runs()[0].first);
  EXPECT_EQ(every.Runs()[0].last, changes.Runs()[0].last);
}

// A part of a show, or a video, is counted from its first picture; a show from black.
TEST(FlashCounterTest, CountsFromBlackOrFromTheFirstPicture) {
  const std::vector<std::uint8_t> white(flash::Pixels * 3, 255);
  flash::Counter fromBlack, fromFirst;
  fromFirst.Start(white.data());
  for (std::int64_t f = 0; f < Frames; ++f) {
    fromBlack.Sample(white.data(), f);
    fromFirst.Sample(white.data(), f);
  }
  EXPECT_EQ(fromBlack.WorstTransitions(), 1);
  EXPECT_EQ(fromFirst.WorstTransitions(), 0);
}

TEST(GentleFilterTest, LeavesNothingOverAndTheRestExact) {
  for (const Sequence& s : Sequences) {
    GentleFilter filter;
    flash::Counter check;
    bool exact = true;
    for (std::int64_t f = 0; f < Frames; ++f) {
      const auto rgb = Picture(s, f);
      const std::uint8_t* shown = filter.Filter(rgb.data(), f);
      exact = exact && std::memcmp(shown, rgb.data(), rgb.size()) == 0;
      check.Sample(shown, f);
    }
    EXPECT_TRUE(check.Runs().empty()) << s.name;
    EXPECT_LE(check.WorstTransitions(), flash::MostTransitions) << s.name;
    EXPECT_EQ(exact, !s.over) << s.name;
  }
}

// An area that flashes fast is eased towards its average, not held at one side of its
// swing: once the ease has come in (within a second and a half), the half screen at 4 Hz
// stays near mid-grey.
TEST(GentleFilterTest, EasesAFastFlashTowardsItsAverage) {
  const Sequence& s = Sequences[0];
  GentleFilter filter;
  double sum = 0, least = 255, most = 0;
  for (std::int64_t f = 0; f < Frames; ++f) {
    const std::uint8_t* shown = filter.Filter(Picture(s, f).data(), f);
    if (f < Frames * 3 / 4) continue;
    double level = 0;
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) level += shown[3 * (y * flash::Width + x)];
    }
    level /= s.width * s.height;
    sum += level;
    least = std::min(least, level);
    most = std::max(most, level);
  }
  const double mean = sum / static_cast<double>(Frames - Frames * 3 / 4);
  EXPECT_GT(least, 64);
  EXPECT_LT(most, 192);
  EXPECT_NEAR(mean, 128, 32);
}

// Held back, the picture catches up once the region may change again.
TEST(GentleFilterTest, CatchesUpWithAHeldPicture) {
  const Sequence& s = Sequences[0];
  GentleFilter filter;
  std::int64_t f = 0;
  for (; f < Frames; ++f) filter.Filter(Picture(s, f).data(), f);
  const auto still = Picture(s, f);
  for (; f < 2 * Frames && !filter.Settled(); ++f) filter.Filter(still.data(), f);
  EXPECT_TRUE(filter.Settled());
  EXPECT_EQ(0, std::memcmp(filter.Counter().Last(), still.data(), still.size()));
}

}  // namespace
