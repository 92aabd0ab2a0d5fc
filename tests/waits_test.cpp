/*
 * Runs the music waits against a silent test song on the virtual machine and checks where the song
 * stands and what the clock reads when each wait returns. WaitsTest::Start must come first in each
 * test or case: it installs the machine, writes the song and starts the show state, which the
 * waits read through MusicInfo. Esc, set in the machine's options or sent through the keyboard
 * handler, is the only way out of a wait whose place never comes.
 */
#include <gtest/gtest.h>

#include "show/keyboard.h"
#include "show/music_sync.h"
#include "tests/support/test_machine.h"
#include "tests/support/test_songs.h"

namespace {

class WaitsTest : public TestMachine {
 protected:
  // Five positions of one pattern: a row lasts 10 ms, a position 640 ms.
  void Start(VirtualOptions options = {}) {
    Install(options);
    WriteSong(test_songs::Silent({0, 0, 0, 0, 0}));
    StartShowState();
  }
  Ticks RowTicks() const { return static_cast<Ticks>(test_songs::RowSeconds() * TicksPerSecond); }
};

TEST_F(WaitsTest, ConditionAlreadyMetReturnsAfterOnePass) {
  Start();
  WaitPosition(0);
  EXPECT_EQ(machine().Now(), 0);
  WaitRow(0);
  WaitRow(-5);
  EXPECT_EQ(machine().Now(), 0);
  WaitRow(10);
  EXPECT_EQ(MusicInfo->Row, 10);
  const Ticks at = machine().Now();
  WaitRow(3);  // the row is already higher
  EXPECT_EQ(machine().Now(), at);
}

TEST_F(WaitsTest, WaitsEndOnTheRowTheyAskFor) {
  Start();
  // Row 16 comes after 16 rows of 10 ms, about 160 ms, within the 7 ms tolerance.
  WaitRow(16);
  EXPECT_EQ(MusicInfo->Position, 0);
  EXPECT_EQ(MusicInfo->Row, 16);
  EXPECT_NEAR(Seconds(machine().Now()), 16 * test_songs::RowSeconds(), 0.007);
  // Position 2, row 0 lies two whole positions in: 2 × 64 = 128 rows, about 1.28 s.
  WaitPosition(2);
  EXPECT_EQ(MusicInfo->Position, 2);
  EXPECT_EQ(MusicInfo->Row, 0);
  EXPECT_NEAR(Seconds(machine().Now()), 128 * test_songs::RowSeconds(), 0.007);
}

TEST_F(WaitsTest, PassedPositionIsCaughtAgainAfterTheSongWraps) {
  Start();
  WaitPosition(3);
  // Position 1 is already behind position 3, so the wait runs through positions 3 and 4, wraps to
  // 0 and stops at 1: 5 + 1 positions of 64 rows.
  WaitPosition(1);
  EXPECT_EQ(MusicInfo->Position, 1);
  EXPECT_NEAR(Seconds(machine().Now()), (5 + 1) * 64 * test_songs::RowSeconds(), 0.007);
}

TEST_F(WaitsTest, UnreachableConditionsWaitForEsc) {
  struct Case {
    const char* name;
    void (*wait)();
  };
  const Case cases[] = {
      {"negative position", [] { WaitPosition(-1); }},
      {"position never played", [] { WaitPosition(7); }},
      {"row 64", [] { WaitRow(64); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh machine whose Esc arrives at 9 s, so none of the three waits can end
    // before then.
    Start({.escAt = 9 * TicksPerSecond});
    const auto exit = ExitOf(c.wait);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->code, 0);
    EXPECT_EQ(machine().Now(), 9 * TicksPerSecond);
    EXPECT_EQ(machine().Console(), std::string(LoadingLine) + FarewellLine);
  }
}

TEST_F(WaitsTest, EscHeldOnEntryEndsBeforeAnyRefresh) {
  Start();
  KeyboardHandler(EscScanCode);
  // With MusicInfo cleared, the wait must leave before refreshing the music state, and the pointer
  // stays null.
  MusicInfo = nullptr;
  const auto exit = ExitOf([] { WaitRow(0); });
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(MusicInfo, nullptr);
  EXPECT_FALSE(machine().GraphicsMode());
}

TEST_F(WaitsTest, TapOfEscBetweenPollsIsNotSeen) {
  Start();
  KeyboardHandler(EscScanCode);
  // The 0x80 bit sends the release, so Esc is already up by the first poll.
  KeyboardHandler(EscScanCode | 0x80);
  WaitRow(2);
  EXPECT_EQ(MusicInfo->Row, 2);
}

}  // namespace
