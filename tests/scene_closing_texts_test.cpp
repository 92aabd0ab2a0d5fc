/*
 * Drives the closing-texts scene on a silent song and checks, from the recorded frames, that three
 * pages appear in turn at the expected song places: the pear lines out of black, the credits on
 * the title ramp, then the end page. It also checks where the music stands when the scene returns.
 * A second test runs the whole show from its data files and expects exit code 0 in text mode once
 * that last wait ends.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "fx/tables.h"
#include "scenes/scenes.h"
#include "show/show.h"
#include "tests/support/late_scenes.h"

namespace {

// TextFrame turns each list into the exact screen a page must equal.
const std::vector<TextAt> PearLines = {
    {5, 70, " päärynä on päärynä"},
    {5, 90, "     on päärynä"},
    {14, 110, "     ei omena. "},
};
const std::vector<TextAt> Credits = {
    {10, 20, "       koodi    "},  {10, 40, "       KERPO    "},  {17, 80, "       musa     "},
    {17, 100, "    Vilmorakka  "}, {10, 140, "        gfx     "}, {17, 160, "    Ek Tarvola. "},
};
const std::vector<TextAt> End = {{16, 90, "      loppu.    "}};

class ClosingTextsTest : public LateSceneMachine {};

TEST_F(ClosingTextsTest, PagesChangeOnTheirBeatsAndTheLastWaitLooksAtTheRowOnly) {
  struct Place {
    int position, row;
  };
  struct Case {
    const char* name;
    std::uint8_t speed, tempo;
    // credits and end are the song places where those pages first showed; returned is the music
    // place when the scene hands back.
    Place credits, end, returned;
  };
  // The fade up lasts 1.26 s, the fade out 1.89 s.
  const Case cases[] = {
      {"rows of 120 ms, as in the show", 6, 125, {23, 32}, {24, 0}, {24, 32}},
      {"rows of 50 ms: the fade out ends at row 45", 1, 50, {23, 32}, {24, 0}, {24, 45}},
      {"rows of 25 ms: the fade up ends at row 50, the fade out at row 19 of position 25",
       1,
       100,
       {23, 50},
       {24, 0},
       {25, 32}},
  };
  const Frame pear = TextFrame(PearLines), credits = TextFrame(Credits), end = TextFrame(End);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Twenty-seven orders of pattern 0 leave room for every case to run past position 25.
    Start(test_songs::Silent(std::vector<std::uint8_t>(27, 0), 1, c.speed, c.tempo));
    WaitPosition(22);
    WaitRow(58);
    // The junk screen and non-black target palette mean the black first page and later palettes
    // must come from the scene itself.
    std::fill_n(Screen, FrameSize, 33);
    TargetPalette.fill(20);
    CurrentPalette.fill(0);
    ShowPalette(CurrentPalette);
    Play(PlayClosingTexts);

    const std::vector<Shown> changes = ScreenChanges();
    // Exactly three screen changes, so an extra blank frame between pages fails here.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_TRUE(*changes[0].screen == pear);
    EXPECT_EQ(changes[0].dac, Palette{}) << "the pear lines rise out of black";
    EXPECT_TRUE(*changes[1].screen == credits);
    EXPECT_EQ(changes[1].dac, TitleRamp);
    EXPECT_EQ(changes[1].position, c.credits.position);
    EXPECT_EQ(changes[1].row, c.credits.row);
    EXPECT_TRUE(*changes[2].screen == end);
    EXPECT_EQ(changes[2].position, c.end.position);
    EXPECT_EQ(changes[2].row, c.end.row);
    EXPECT_EQ(film.back().dac, Palette{});
    EXPECT_EQ(MusicInfo->Position, c.returned.position);
    EXPECT_EQ(MusicInfo->Row, c.returned.row);
  }
}

TEST_F(ClosingTextsTest, ShowShutsDownWithExitCodeZeroWhenTheLastWaitEnds) {
  for (const char* name : {"data.000", "data.001", "data.003"}) {
    std::filesystem::copy_file(std::filesystem::path(SHOW_DATA_DIR) / name, dataDirectory() / name);
  }
  // Rows of 120 ms, as in the show, but position 24 breaks after its row 20: the fade out
  // from its row 8 ends in position 25, whose row 32 ends the show.
  s3m::Song song = test_songs::Silent(std::vector<std::uint8_t>(26, 0), 2, 6, 125);
  // Only order 24 plays pattern 1, so the break shortens that position alone.
  song.orders[24] = 1;
  song.patterns[1].cells[20][0] = {.effect = s3m::PatternBreak, .info = 0x00};
  WriteSong(song);
  VirtualPlatform& show = Install();
  std::string lastScene;
  show.OnScene([&](const char* name, Ticks) {
    if (name != nullptr) lastScene = name;
  });

  EXPECT_EQ(RunShow(), 0);
  EXPECT_EQ(lastScene, "PlayClosingTexts");
  EXPECT_EQ(show.Console(), LoadingLine);
  EXPECT_FALSE(show.GraphicsMode());
  // Position 24 plays rows 0..20, which is 21 rows, then position 25 runs to row 32: (24*64 + 21 +
  // 32) * 0.120 = 190.68 s.
  EXPECT_NEAR(Seconds(show.Now()), (24 * 64 + 21 + 32) * 0.120, 0.007);
}

}  // namespace
