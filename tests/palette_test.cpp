/*
 * Drives the palette routines on a simulated machine and checks the current palette, the DAC
 * levels the machine holds, and its clock. Fades take a per-step delay in milliseconds and are
 * expected to run exactly 63 steps, moving each level by at most one step toward the target per
 * step. An Esc key held before a fade ends the program with code 0 before any level moves.
 */
#include "gfx/palette.h"

#include <gtest/gtest.h>

#include "show/keyboard.h"
#include "tests/support/test_machine.h"

namespace {

class PaletteTest : public TestMachine {
 protected:
  // Both palettes start black, so each test sets only the levels it needs.
  void SetUp() override {
    TestMachine::SetUp();
    CurrentPalette.fill(0);
    TargetPalette.fill(0);
  }
  // 768 bytes, three per entry for 256 entries, in the order the DAC received them.
  const std::array<std::uint8_t, 768>& Dac() { return machine().Dac(); }
};

struct FadeCase {
  const char* name;
  void (*fade)(std::uint16_t);
  std::uint8_t from, goal, expected;
};

TEST_F(PaletteTest, FadesMoveOneWayAndAlwaysTake63Steps) {
  // Up never lowers a level and down never raises one, and each step moves one level, so 63 steps
  // take 0 up to at most 63 and 64 down only to 1.
  const FadeCase cases[] = {
      {"up, equal", &FadeUp, 20, 20, 20},        {"up, black to 63", &FadeUp, 0, 63, 63},
      {"up, above goal", &FadeUp, 10, 5, 10},    {"up, 64 is a level too", &FadeUp, 0, 64, 63},
      {"down, white to 0", &FadeDown, 63, 0, 0}, {"down, below goal", &FadeDown, 5, 10, 5},
      {"down, 64 to 0", &FadeDown, 64, 0, 1},    {"out, ignores goal", &FadeOut, 40, 63, 0},
  };
  for (const FadeCase& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentPalette.fill(c.from);
    TargetPalette.fill(c.goal);
    const Ticks before = machine().Now();
    c.fade(10);
    // Always 63 waits of the given delay, whatever the levels: 10 ms gives 630 ms of ticks even in
    // the "equal" case, where nothing moves.
    EXPECT_EQ(machine().Now() - before, 63 * 10 * TicksPerMillisecond);
    EXPECT_EQ(CurrentPalette[0], c.expected);
    EXPECT_EQ(CurrentPalette[767], c.expected);
    EXPECT_EQ(Dac()[767], c.expected & 0x3F);  // the DAC keeps 6 bits
  }
}

TEST_F(PaletteTest, FadeDownReachesGoalOnlyAtTheLastStep) {
  CurrentPalette.fill(63);
  std::vector<std::uint8_t> seen;
  // One DAC sample each time the machine shows a step, so seen holds one entry per step.
  machine().OnShown([&](Ticks, Ticks) { seen.push_back(machine().Dac()[0]); });
  FadeDown(5);
  ASSERT_EQ(seen.size(), 63u);
  // From 63 each step lowers one level, so the 62nd step (seen[61]) shows 1 and only the 63rd
  // reaches 0.
  EXPECT_EQ(seen[61], 1);
  EXPECT_EQ(seen[62], 0);
}

TEST_F(PaletteTest, FadeOutThenUpBringsBackTheTarget) {
  TargetPalette.fill(33);
  CurrentPalette.fill(50);
  FadeOut(1);
  FadeUp(1);
  EXPECT_EQ(CurrentPalette, TargetPalette);
}

TEST_F(PaletteTest, SetPaletteEntryUsesLowBitsOfEveryArgument) {
  // The expectations show the index and levels cut to their low bits: -1 picks entry 255 (bytes
  // 765-767), 64 gives 0 and 63 + 256 gives 63.
  SetPaletteEntry(-1, 64, 63 + 256, 1);
  EXPECT_EQ(Dac()[765], 0);
  EXPECT_EQ(Dac()[766], 63);
  EXPECT_EQ(Dac()[767], 1);
  EXPECT_EQ(CurrentPalette[765], 0);
}

TEST_F(PaletteTest, ShowTargetPaletteLeavesCurrentPalette) {
  TargetPalette.fill(30);
  CurrentPalette.fill(10);
  ShowTargetPalette();
  EXPECT_EQ(Dac()[100], 30);
  EXPECT_EQ(CurrentPalette[100], 10);
  EXPECT_EQ(machine().Now(), 0);
}

TEST_F(PaletteTest, EscHeldAbortsBeforeAnyComponentChanges) {
  Machine().Music().MusicInit();
  InstallKeyboardHandler();
  // The installed handler sees the Esc scan code before the fade starts, so the fade finds it
  // already down.
  KeyboardHandler(EscScanCode);
  CurrentPalette.fill(0);
  TargetPalette.fill(63);
  const auto exit = ExitOf([] { FadeUp(20); });
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->code, 0);
  EXPECT_EQ(CurrentPalette[0], 0);
  EXPECT_EQ(machine().Console(), FarewellLine);
}

}  // namespace
