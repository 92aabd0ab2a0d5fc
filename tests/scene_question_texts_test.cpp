/*
 * Tests the question-text scene played after the palette transition in position 9: which text
 * frame is on screen at which row, how entering at a later row skips lines, and what palettes,
 * buffers and flags the scene leaves. Each case starts a silent song, waits to position 9 and an
 * entry row, runs the transition and then the scene. It reads back the recorded screen changes and
 * the film. A block font makes the lines at x = 0 spill ink into the leftmost columns, and the
 * scene's screens must show none of it.
 */
#include <gtest/gtest.h>

#include "fx/tables.h"
#include "scenes/scenes.h"
#include "show/scene_state.h"
#include "tests/support/late_scenes.h"

namespace {

// Starts at x = 7, so even the block font keeps its ink out of columns 0..3, as the check at the
// start of the test requires.
const TextAt FirstQuestion{7, 70, "  Voitko olla varma   "};
const TextAt SecondQuestion{0, 70, "että katsot tätä demoa"};
const TextAt LastQuestion{0, 70, "että seuraava on phong"};

// Zeroes columns 0..4 of every row of a copy, so the scene's screen must show no ink there,
// spilled or not.
Frame WithoutSpill(Frame frame) {
  for (int y = 0; y < FrameHeight; ++y) std::fill_n(frame.begin() + y * FrameWidth, 5, 0);
  return frame;
}

// Looks only at the rows just below text drawn at y = 70, and only at columns 0..3, where spill
// from a letter at x = 0 lands.
bool SpillsIntoLeftColumns(const Frame& frame) {
  for (int y = 71; y <= 86; ++y) {
    for (int x = 0; x <= 3; ++x) {
      if (frame[y * FrameWidth + x] != 0) return true;
    }
  }
  return false;
}

// Every glyph but the blank all ink, so that a line ending in a letter at x = 0 spills its
// last two font columns into columns 0..3 of the rows below (our own font keeps them clear).
FontTable BlockFont() {
  FontTable font;
  font.fill(0xFF);
  std::fill_n(font.begin() + 8 * ' ', 8, 0);
  return font;
}

class QuestionTextsTest : public LateSceneMachine {};

TEST_F(QuestionTextsTest, LinesChangeOnTheirRowsOrAtOnceWhenTheRowHasPassed) {
  // Static, so the font that RomFont points at outlives every case of the loop.
  static const FontTable blockFont = BlockFont();
  RomFont = &blockFont;
  const Frame first = TextFrame({FirstQuestion}), second = TextFrame({SecondQuestion}),
              last = TextFrame({LastQuestion}), black(FrameSize, 0);
  // Preconditions: without real spill in the second and last lines, the comparisons through
  // WithoutSpill would prove nothing.
  ASSERT_TRUE(SpillsIntoLeftColumns(second));
  ASSERT_TRUE(SpillsIntoLeftColumns(last));
  ASSERT_FALSE(SpillsIntoLeftColumns(first));
  struct Change {
    const Frame* page;
    int row;
  };
  struct Case {
    int entryRow;
    std::vector<Change> changes;  // all at position 9
  };
  // Rows of 120 ms, as in the show: each fade lasts 2.6 rows. A line whose row has passed
  // when its wait begins is replaced at once and never seen.
  const Case cases[] = {
      {0, {{&first, 0}, {&second, 16}, {&first, 32}, {&last, 48}, {&black, 58}}},
      {40, {{&first, 40}, {&last, 48}, {&black, 58}}},
      {50, {{&first, 50}, {&last, 52}, {&black, 58}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "entered at row " << c.entryRow);
    Start(test_songs::Silent(std::vector<std::uint8_t>(12, 0), 1, 6, 125));
    // Set again after each Start, so every case draws with the block font.
    RomFont = &blockFont;
    WaitPosition(9);
    WaitRow(static_cast<std::int16_t>(c.entryRow));
    PlayPaletteTransition();
    Play(PlayQuestionTexts);

    // Entering at row 40, rows 16 and 32 have already passed, so only the first line (row 40), the
    // last (48) and black (58) are seen. Entering at 50, row 48 has also passed: the first line
    // shows at 50 and the last follows at 52.
    const std::vector<Shown> changes = ScreenChanges();
    ASSERT_EQ(changes.size(), c.changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "change " << i);
      const Frame& page = *c.changes[i].page;
      EXPECT_TRUE(*changes[i].screen == WithoutSpill(page));
      EXPECT_EQ(changes[i].position, 9);
      EXPECT_EQ(changes[i].row, c.changes[i].row);
    }
    // The scene returns exactly at the start of position 10.
    EXPECT_EQ(MusicInfo->Position, 10);
    EXPECT_EQ(MusicInfo->Row, 0);
  }
}

TEST_F(QuestionTextsTest, FadesFromWhiteAndLeavesTheRampOverBlackAndClearedBuffers) {
  Start(test_songs::Silent(std::vector<std::uint8_t>(12, 0), 1, 6, 125));
  WaitPosition(9);
  // Every buffer is filled with 99 to show which ones the scene clears and which it leaves alone.
  for (Buffer b : {Buffer0, Buffer1, Buffer2, Buffer3, Buffer4, Buffer5}) {
    std::fill_n(b, FrameSize, 99);
  }
  CopyBuffer(Buffer5, Screen);
  LeaveFlag = true;
  PlayPaletteTransition();
  Play(PlayQuestionTexts);

  // The first step of the fade down from white.
  EXPECT_TRUE(std::all_of(film.front().dac.begin(), film.front().dac.end(),
                          [](std::uint8_t level) { return level >= 62; }));
  const std::vector<Shown> changes = ScreenChanges();
  // The first change is still in the fade from white, while the second is already in the title
  // ramp.
  EXPECT_EQ(changes[1].dac, TitleRamp);
  const Frame black(FrameSize, 0);
  // Searches back from the end for the last frame that is not black. That frame must have faded to
  // an all-zero palette.
  const auto lastLine = std::find_if(film.rbegin(), film.rend(),
                                     [&](const Shown& shown) { return *shown.screen != black; });
  EXPECT_EQ(lastLine->dac, Palette{}) << "the last line fades out before the screen clears";
  EXPECT_EQ(film.back().dac, TitleRamp);

  // Buffers 0 to 4 are cleared, while Buffer5, the source of the starting screen, keeps its 99s.
  for (Buffer b : {Buffer0, Buffer1, Buffer2, Buffer3, Buffer4}) {
    EXPECT_TRUE(std::all_of(b, b + FrameSize, [](std::uint8_t p) { return p == 0; }));
  }
  EXPECT_TRUE(std::all_of(Buffer5, Buffer5 + FrameSize, [](std::uint8_t p) { return p == 99; }));
  EXPECT_FALSE(LeaveFlag);
  EXPECT_EQ(machine().Dac(), TitleRamp);
  EXPECT_EQ(CurrentPalette, TitleRamp);
  EXPECT_EQ(TargetPalette, TitleRamp);
  EXPECT_TRUE(std::all_of(Screen, Screen + FrameSize, [](std::uint8_t p) { return p == 0; }));
}

}  // namespace
