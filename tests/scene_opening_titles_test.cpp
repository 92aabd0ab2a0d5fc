/*
 * Plays the opening-titles scene on a two-position silent song. For every shown interval it
 * records which of four title cards filled the screen and whether the DAC held the title ramp.
 * Time lookups then check that each card arrives on its row after the fade, or at once if that row
 * has passed. They also check that the scene leaves Buffer1 to Buffer5 as they were.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "fx/tables.h"
#include "scenes/scenes.h"
#include "show/music_sync.h"
#include "tests/support/scene_machine.h"
#include "tests/support/test_songs.h"

namespace {

class OpeningTitlesTest : public SceneMachine {
 protected:
  struct Shown {
    Ticks from, to;
    int card;  // 1 to 4 on the screen, 0 for anything else
    bool ramp;
  };

  // Plays the scene on rows of the given length, noting what the screen showed when.
  void Play(std::uint8_t speed, std::uint8_t tempo) {
    StartScenes(test_songs::Silent({0, 0}, 1, speed, tempo));
    rowSeconds_ = test_songs::RowSeconds(speed, tempo);
    const std::array<Frame, 4> cards = {
        TextFrame({{10, 70, "        VOK    "}}), TextFrame({{10, 70, "      esittää   "}}),
        TextFrame({{15, 70, "kaikki on valhetta"}}), TextFrame({{10, 70, "on vain yksi totuus"}})};
    machine().OnShown([this, cards](Ticks from, Ticks to) {
      int card = 0;
      for (int c = 0; c < 4; ++c) {
        if (FrameOf(Screen) == cards[c]) card = c + 1;
      }
      shown_.push_back({from, to, card, machine().Dac() == TitleRamp});
    });
    // Snapshots Buffer1 to Buffer5 so the test can show the scene wrote only Buffer0 and the
    // screen.
    for (int b = 1; b <= 5; ++b) before_.push_back(FrameOf(Buffers()[b]));
    PlayOpeningTitles();
    lastCard_ = cards[3];
  }

  static std::array<Buffer, 6> Buffers() {
    return {Buffer0, Buffer1, Buffer2, Buffer3, Buffer4, Buffer5};
  }

  // Fractional rows let callers sample mid-row at row + 0.5, away from the instant a card
  // switches.
  Ticks RowStart(double row) const {
    return static_cast<Ticks>(row * rowSeconds_ * TicksPerSecond);
  }
  const Shown& At(Ticks t) const {
    for (const Shown& s : shown_) {
      if (s.from <= t && t < s.to) return s;
    }
    // A time that falls in no recorded interval means the timeline has a gap.
    throw std::runtime_error("nothing shown then");
  }
  double FirstShown(int card) const {
    for (const Shown& s : shown_) {
      if (s.card == card) return Seconds(s.from);
    }
    // Returns -1 when the card never showed, so any EXPECT_NEAR on it fails.
    return -1;
  }

  double rowSeconds_ = 0;
  std::vector<Shown> shown_;
  std::vector<Frame> before_;
  Frame lastCard_;
};

TEST_F(OpeningTitlesTest, EachCardComesOnItsRowAfterTheFadeToTheTitleRamp) {
  Play(10, 125);  // rows of 0.2 s: the fade ends in row 6
  const std::vector<std::pair<double, int>> cardInRow = {{7, 1},  {8, 2},  {15, 2}, {16, 3},
                                                         {23, 3}, {24, 4}, {33, 4}};
  for (const auto& [row, card] : cardInRow) {
    const Shown& s = At(RowStart(row + 0.5));
    EXPECT_EQ(s.card, card) << "row " << row;
    EXPECT_TRUE(s.ramp) << "row " << row;
  }
  for (int card = 2; card <= 4; ++card) {
    // Cards 2 to 4 start on rows 8, 16 and 24. For example, card 3 starts at 16 * 0.2 = 3.2 s.
    EXPECT_NEAR(FirstShown(card), 8 * (card - 1) * rowSeconds_, 0.007) << "card " << card;
  }

  EXPECT_EQ(MusicInfo->Position, 0);
  EXPECT_EQ(MusicInfo->Row, 34);
  EXPECT_NEAR(Seconds(machine().Now()), 34 * rowSeconds_, 0.007);
  EXPECT_TRUE(FrameOf(Screen) == lastCard_);
  EXPECT_TRUE(FrameOf(Buffer0) == lastCard_);
  EXPECT_EQ(machine().Dac(), TitleRamp);
  EXPECT_EQ(CurrentPalette, TitleRamp);
  EXPECT_EQ(TargetPalette, TitleRamp);
  for (int b = 1; b <= 5; ++b) EXPECT_TRUE(FrameOf(Buffers()[b]) == before_[b - 1]) << b;
  // Everything past the frame in Buffer0 must stay zero.
  for (int p = FrameSize; p < BlockSize; ++p) ASSERT_EQ(Buffer0[p], 0) << p;
}

TEST_F(OpeningTitlesTest, CardWhoseRowHasPassedComesAtOnce) {
  Play(5, 125);  // rows of 0.1 s: row 8 has passed when the fade ends at 1.26 s
  EXPECT_EQ(At(RowStart(11.5)).card, 1);
  // Row 8 fell at 0.8 s, before the fade's 63 steps of 20 ms end at 1.26 s, so card 2 appears the
  // moment the fade ends.
  EXPECT_NEAR(FirstShown(2), 63 * 0.020, 0.001);
  EXPECT_NEAR(FirstShown(3), 16 * rowSeconds_, 0.007);
  EXPECT_NEAR(FirstShown(4), 24 * rowSeconds_, 0.007);
}

}  // namespace
