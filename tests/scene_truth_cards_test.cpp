/*
 * Tests the truth-card scene. Card 1 and then card 2 each appear one step below white and fade
 * down to the goal palette, and the second card's start depends on whether position 2 is already
 * playing. The fixture's Start builds both card frames and a goal palette with every level. It
 * also adds a shown-frame hook that logs each frame's start time, which card it shows, and the DAC
 * it was shown in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fx/tables.h"
#include "scenes/scenes.h"
#include "show/music_sync.h"
#include "tests/support/scene_machine.h"
#include "tests/support/test_songs.h"

namespace {

class TruthCardsTest : public SceneMachine {
 protected:
  struct Shown {
    Ticks from;
    int card;  // 1 or 2 on the screen, 0 for anything else
    Palette dac;
  };

  // The screen as the word montage leaves it, in the title ramp; a goal palette of every
  // level, 63 included.
  void Start() {
    StartScenes(test_songs::Silent({0, 0, 0, 0}));
    card1_ = TextFrame({{5, 70, "on vain yksi totuus:"}});
    card2_ = TextFrame(
        {{5, 70, " päärynä on päärynä"}, {5, 90, "     on päärynä"}, {14, 110, "     ei omena. "}});
    // i % 64 puts every level from 0 to 63 in the goal, so the check covers entries that stay at
    // white.
    for (int i = 0; i < 768; ++i) goal_[i] = static_cast<std::uint8_t>(i % 64);
    TargetPalette = goal_;
    CurrentPalette = TitleRamp;
    ShowPalette(TitleRamp);
    machine().OnShown([this](Ticks from, Ticks) {
      const Frame screen = FrameOf(Screen);
      const int card = screen == card1_ ? 1 : screen == card2_ ? 2 : 0;
      shown_.push_back({from, card, machine().Dac()});
    });
  }

  // The first step of a fade down from white.
  Palette OneStepBelowWhite() const {
    Palette p;
    // Entries whose goal is 63 stay at 63, and all others start at 62.
    for (int i = 0; i < 768; ++i) p[i] = std::max<std::uint8_t>(62, goal_[i]);
    return p;
  }
  std::size_t FirstShown(int card) const {
    for (std::size_t i = 0; i < shown_.size(); ++i) {
      if (shown_[i].card == card) return i;
    }
    // Returns the size when the card never appears, which the caller asserts against.
    return shown_.size();
  }

  Palette goal_;
  std::vector<Shown> shown_;
  Frame card1_, card2_;
};

TEST_F(TruthCardsTest, EachCardFlashesWhiteAndFadesDownToTheGoal) {
  struct Case {
    const char* name;
    bool positionTwoPlaying;
    double secondCardAfter;  // seconds after the scene starts
  };
  const Case cases[] = {
      {"waits for position 2", false, 1.28},
      {"position 2 already playing", true, 63 * 0.005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    if (c.positionTwoPlaying) WaitPosition(2);
    const Ticks start = machine().Now();
    shown_.clear();
    PlayTruthCards();

    ASSERT_FALSE(shown_.empty());
    EXPECT_EQ(shown_[0].card, 1);
    EXPECT_EQ(shown_[0].dac, OneStepBelowWhite());
    const std::size_t second = FirstShown(2);
    ASSERT_LT(second, shown_.size());
    EXPECT_NEAR(Seconds(shown_[second].from - start), c.secondCardAfter, 0.007);
    EXPECT_EQ(shown_[second].dac, OneStepBelowWhite());
    // The frame just before card 2 is card 1, fully faded to the goal.
    EXPECT_EQ(shown_[second - 1].card, 1);
    EXPECT_EQ(shown_[second - 1].dac, goal_);

    // The scene ends once the second card's fade of 63 steps of 10 ms, 0.63 s, is done.
    EXPECT_NEAR(Seconds(machine().Now() - start), c.secondCardAfter + 63 * 0.010, 0.007);
    EXPECT_EQ(MusicInfo->Position, 2);
    EXPECT_TRUE(FrameOf(Screen) == card2_);
    EXPECT_TRUE(FrameOf(Buffer0) == card2_);
    EXPECT_EQ(machine().Dac(), goal_);
    EXPECT_EQ(CurrentPalette, goal_);
    EXPECT_EQ(TargetPalette, goal_);
  }
}

}  // namespace
