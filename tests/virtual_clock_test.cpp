#include <gtest/gtest.h>

#include <chrono>
#include <limits>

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
      {"frame slot from 0", 0, &LimitFrameRate, TicksPerFrameSlot},
      {"frame slot late", 60, &LimitFrameRate, 2 * TicksPerFrameSlot},
      {"frame slot on a boundary moves on", 100, &LimitFrameRate, 3 * TicksPerFrameSlot},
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
