#include <gtest/gtest.h>

#include "gfx/buffers.h"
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

}  // namespace
