#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <vector>

#include "gfx/buffers.h"
#include "show/keyboard.h"
#include "tests/support/test_machine.h"

namespace {

using VirtualClockTest = TestMachine;

TEST_F(VirtualClockTest, WaitsEndOnTheNextBoundaryStrictlyAhead) {
  struct Case {
    const char* name;
    unsigned fromMs;
    void (*wait)();
    Ticks expected;
  };
  const Case cases[] = {
      {"retrace from 0", 0, &WaitRetrace, TicksPerRetrace},
      {"retrace mid-period", 20, &WaitRetrace, 2 * TicksPerRetrace},
      {"retrace on a boundary moves on", 100, &WaitRetrace, 8 * TicksPerRetrace},
      {"delay", 5, [] { Machine().Delay(30); }, 35 * TicksPerMillisecond},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install();
    Machine().Delay(c.fromMs);
    c.wait();
    EXPECT_EQ(machine().Now(), c.expected);
  }
}

// A frame stays 50 ms from the moment it was shown, wherever that falls; a frame already
// shown that long (or no new frame) goes on at once.
TEST_F(VirtualClockTest, FramePacingCountsFromTheFrameShown) {
  struct Case {
    const char* name;
    std::vector<int> steps;  // >= 0: a delay of so many ms; -1: a frame shown; -2: paced
    unsigned expectedMs;
  };
  const Case cases[] = {
      {"a frame off any boundary", {20, -1, -2}, 70},
      {"frames in a row", {20, -1, -2, -1, -2, -1, -2}, 170},
      {"shown before a delay: only the rest", {5, -1, 30, -2}, 55},
      {"already shown longer: at once", {5, -1, 60, -2}, 65},
      {"no new frame: at once", {5, -1, -2, 7, -2}, 62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install();
    AllocateBuffers();
    SetGraphicsMode();
    for (int step : c.steps) {
      if (step >= 0) Machine().Delay(static_cast<unsigned>(step));
      if (step == -1) CopyBuffer(Buffer0, Screen);
      if (step == -2) LimitFrameRate();
    }
    EXPECT_EQ(machine().Now(), c.expectedMs * TicksPerMillisecond);
  }
}

TEST_F(VirtualClockTest, SeventyRetracesMakeOneSecond) {
  for (int i = 0; i < 70; ++i) WaitRetrace();
  EXPECT_EQ(machine().Now(), TicksPerSecond);
}

// A loop that lost its wait polls on at one moment of the show's clock: the test that
// runs it fails instead of hanging. A clock that moves is never stopped by this guard.
TEST_F(VirtualClockTest, PollingWhileTheClockStandsStillEndsTheShow) {
  using std::chrono::milliseconds;
  Install({.maxTicks = std::numeric_limits<Ticks>::max(), .stillClockLimit = milliseconds(200)});
  const auto moving = std::chrono::steady_clock::now();
  const auto movingExit = ExitOf([&] {
    while (std::chrono::steady_clock::now() - moving < milliseconds(500)) {
      CheckEsc();
      Machine().Delay(1);
    }
  });
  EXPECT_FALSE(movingExit.has_value());
  const auto stillExit = ExitOf([] {
    for (;;) CheckEsc();
  });
  ASSERT_TRUE(stillExit.has_value());
  EXPECT_EQ(stillExit->code, 3);
  EXPECT_EQ(stillExit->line, "The show's clock stood still for 200 ms of real time");
}

}  // namespace
