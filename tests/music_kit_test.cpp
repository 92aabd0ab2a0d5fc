/*
 * Plays silent test songs on a test machine and checks where the song is heard to be. Rows advance
 * one per change, the order list loops and skips markers, and pattern breaks and position jumps
 * move the place. Bad module files end the program with code 1 and the kit's message, leaving the
 * music uninitialised.
 */
#include <gtest/gtest.h>

#include <vector>

#include "show/music_sync.h"
#include "tests/support/test_machine.h"
#include "tests/support/test_songs.h"

namespace {

class MusicKitTest : public TestMachine {
 protected:
  // The positions heard, one entry per change, over the given number of rows.
  std::vector<std::pair<int, int>> Places(int changes) {
    // The first place is read before any wait, so the list starts where the song stands. Each
    // later entry follows one move of the music.
    std::vector<std::pair<int, int>> seen;
    PollMusic();
    seen.emplace_back(MusicInfo->Position, MusicInfo->Row);
    while (static_cast<int>(seen.size()) < changes) {
      Machine().IdleUntilMusicMoves();
      PollMusic();
      seen.emplace_back(MusicInfo->Position, MusicInfo->Row);
    }
    return seen;
  }
  std::vector<int> PositionsAtRowZero(int changes) {
    std::vector<int> positions;
    for (auto [position, row] : Places(changes)) {
      // Keeping only row 0 gives one entry for each position entered at its start.
      if (row == 0) positions.push_back(position);
    }
    return positions;
  }
};

TEST_F(MusicKitTest, RowsAdvanceWithTheClockOneAtATime) {
  WriteSong(test_songs::Silent({0, 0}));
  StartShowState();
  const auto places = Places(70);
  // With 64 rows to a pattern, change i is row i % 64 of position i / 64. For example, change 65
  // is (1, 1).
  for (int i = 0; i < 70; ++i) {
    EXPECT_EQ(places[i], std::make_pair(i / 64, i % 64));
  }
}

TEST_F(MusicKitTest, SongLoopsToTheStartAndSkipsMarkers) {
  WriteSong(test_songs::Silent({0, s3m::OrderMarker, 1, 0}, 2));
  StartShowState();
  // 257 changes reach row 0 five times: positions 0, 2 and 3, with the marker at 1 taking no rows,
  // then back to 0 and on to 2.
  EXPECT_EQ(PositionsAtRowZero(4 * 64 + 1), (std::vector<int>{0, 2, 3, 0, 2}));
}

TEST_F(MusicKitTest, PatternBreakAndPositionJumpMoveThePlace) {
  s3m::Song song = test_songs::Silent({0, 1, 0, 0}, 2);
  song.patterns[0].cells[3][0] = {.effect = s3m::PatternBreak, .info = 0x10};  // row 10
  song.patterns[1].cells[15][0] = {.effect = s3m::PositionJump, .info = 3};
  WriteSong(song);
  StartShowState();
  // Row 3 of position 0 plays before the break takes play to row 10 of position 1. After row 15
  // there, the jump goes to row 0 of position 3.
  const auto places = Places(12);
  const std::vector<std::pair<int, int>> expected = {{0, 0},  {0, 1},  {0, 2},  {0, 3},
                                                     {1, 10}, {1, 11}, {1, 12}, {1, 13},
                                                     {1, 14}, {1, 15}, {3, 0},  {3, 1}};
  EXPECT_EQ(places, expected);
}

TEST_F(MusicKitTest, FailuresEndWithTheKitMessageAndCodeOne) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    bool write;
    const char* line;
  };
  std::vector<std::uint8_t> noSignature = s3m::WriteModule(test_songs::Silent({0}));
  noSignature[44] = 'X';
  std::vector<std::uint8_t> truncated = s3m::WriteModule(test_songs::Silent({0}));
  truncated.resize(60);
  const Case cases[] = {
      {"missing", {}, false, "MIDAS Error: File does not exist"},
      {"empty", {}, true, "MIDAS Error: Invalid module file"},
      {"no signature", noSignature, true, "MIDAS Error: Invalid module file"},
      {"garbage", std::vector<std::uint8_t>(5000, 0x41), true, "MIDAS Error: Invalid module file"},
      {"truncated", truncated, true, "MIDAS Error: Invalid module file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is removed first so that one case's file never serves the next; the missing case
    // writes none.
    std::filesystem::remove(dataDirectory() / "data.002");
    if (c.write) WriteData("data.002", c.file);
    Install();
    Machine().Music().MusicInit();
    const auto exit = ExitOf([] { StartMusic("data.002"); });
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->code, 1);
    EXPECT_EQ(exit->line, c.line);
    EXPECT_FALSE(Machine().Music().Initialised());
  }
}

}  // namespace
