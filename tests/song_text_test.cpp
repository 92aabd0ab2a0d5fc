#include "tools/data/song_text.h"

#include <gtest/gtest.h>

namespace {

// Only "tone" and "drum" resolve, each to 16 samples of 1000; any other name gives nullopt, which
// the "flute" error case relies on.
std::optional<s3m::Sample> StubInstrument(const std::string& name) {
  if (name != "tone" && name != "drum") return std::nullopt;
  return s3m::Sample{.name = name, .data = std::vector<std::int16_t>(16, 1000)};
}

// Nine newline-terminated lines; the tests expect the two channel lines to yield three channels
// panned 7, 3 and 12.
const std::string Header = R"(song "test"
tempo 125
speed 6
instrument drum 60
instrument tone 40
channel beat 7
channel chord 3 12
drum x drum 50
drum o drum 20 C-5
)";

s3m::Song Compile(const std::string& body) {
  return ParseSongText(Header + body, StubInstrument);
}

// Cells are indexed row first, then channel.
s3m::Cell At(const s3m::Song& song, int pattern, int row, int channel) {
  return song.patterns[pattern].cells[row][channel];
}

TEST(SongText, CompilesTracksIntoPatterns) {
  const s3m::Song song = Compile(R"(
steps beat     # a comment
  x.o. | ..
notes tune tone
  A-3+C#4/4v30 Bb2 | ./2*D04 ^
pattern first 64
  beat  beat*2 @16 beat*
  chord @8 tune
pattern short 16 speed 3
  chord tune*
order first +++ short
)");
  EXPECT_EQ(song.name, "test");
  EXPECT_EQ(song.channels, 3);
  EXPECT_EQ(song.panning, (std::vector<std::uint8_t>{7, 3, 12}));
  ASSERT_EQ(song.samples.size(), 2u);
  EXPECT_EQ(song.samples[1].volume, 40);
  // The "+++" between the two patterns is expected to become an OrderMarker entry.
  EXPECT_EQ(song.orders, (std::vector<std::uint8_t>{0, s3m::OrderMarker, 1}));

  // The six-row beat twice from row 0, then from row 16 to the end.
  for (int row : {0, 6, 16, 22, 58}) EXPECT_EQ(At(song, 0, row, 0).instrument, 1) << row;
  // Row 2 holds the 'o' step, which the header maps to C-5 at volume 20.
  EXPECT_EQ(At(song, 0, 2, 0).note, s3m::Note(5, 0));
  EXPECT_EQ(At(song, 0, 2, 0).volume, 20);
  // Row 12 lies in the gap before the track placed at @16, so it stays empty (instrument 0).
  EXPECT_EQ(At(song, 0, 12, 0).instrument, 0);
  // 58 = 16 + 7 × 6 is the last start of the repeating six-row beat that still fits in 64 rows; it
  // opens with 'x' at volume 50.
  EXPECT_EQ(At(song, 0, 64 - 6, 0).volume, 50);

  // A chord on both voices, a single note on the first, a slide on every voice and row.
  EXPECT_EQ(At(song, 0, 8, 1).note, s3m::Note(3, 9));
  EXPECT_EQ(At(song, 0, 8, 2).note, s3m::Note(4, 1));
  EXPECT_EQ(At(song, 0, 8, 2).volume, 30);
  EXPECT_EQ(At(song, 0, 12, 1).note, s3m::Note(2, 10));  // the length carries on: 4 rows
  EXPECT_EQ(At(song, 0, 12, 2).note, s3m::NoNote);
  for (int row : {16, 17}) {
    for (int voice : {1, 2}) EXPECT_EQ(At(song, 0, row, voice).effect, s3m::VolumeSlide);
  }
  EXPECT_EQ(At(song, 0, 18, 1).note, s3m::NoteCut);
  EXPECT_EQ(At(song, 0, 18, 2).note, s3m::NoteCut);
  EXPECT_EQ(At(song, 0, 20, 1).note, s3m::NoNote);  // the track plays once

  // The short pattern sets its speed on row 0 and breaks on its last row.
  EXPECT_EQ(At(song, 1, 0, 0).effect, s3m::SetSpeed);
  EXPECT_EQ(At(song, 1, 0, 0).info, 3);
  // A 16-row pattern breaks on row 15 so playback doesn't run on to row 63.
  EXPECT_EQ(At(song, 1, 15, 0).effect, s3m::PatternBreak);
  // tune starts at row 0 here, so row 12 is the first row of its second pass.
  EXPECT_EQ(At(song, 1, 12, 1).note, s3m::Note(3, 9));  // tune repeats after its 12 rows
}

TEST(SongText, ErrorsNameTheLineAndTheFault) {
  struct Case {
    std::string body;
    std::string message;
  };
  const Case cases[] = {
      {"order nowhere\n", "line 10: unknown pattern nowhere"},
      {"steps a\n  x?\n", "line 11: unknown drum ?"},
      {"notes a tone\n  H-3/4\n", "line 11: not a note: H-3"},
      {"notes a tone\n  A-3/65\n", "line 11: 65 is not a number from 1 to 64"},
      {"notes a tone\n  A-3/4v70\n", "line 11: 70 is not a number from 0 to 64"},
      {"notes a tone\n  A-3/4:Dx4\n", "line 11: not two hex digits: x4"},
      {"notes a tone\n  A-3+C-4+E-4/4\npattern p 64\n  beat a\n", "line 13: more voices"},
      {"steps a\n  x\npattern p 8\n  beat a*9\n", "line 13: a*9 runs past the pattern's end"},
      {"steps a\n  xx\npattern p 64\n  beat a @1 a\n", "line 13: tracks overlap before @1"},
      {"steps a\n  x\npattern p 64\n  beat a* a\n", "line 13: a* must be last or followed"},
      {"steps a\n  x\npattern p 64\n  nobody a\n", "line 13: unknown channel nobody"},
      {"instrument flute 30\n", "line 10: no such instrument: flute"},
      {"  x...\n", "line 10: an indented line outside a block"},
      {"notes a tone\n  A-3+C-4:H12\nnotes b tone\n  A-3:H12\npattern p 2\n  chord a*\n"
       "  beat b*\n",
       "line 16: no channel is free on row 1"},
      {"frobnicate\n", "line 10: unknown statement frobnicate"},
      {"", "the song has no order list"},
  };
  // Each body must throw; reaching ADD_FAILURE means it compiled.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    try {
      Compile(c.body);
      ADD_FAILURE() << "no error";
    } catch (const SongTextError& e) {
      // Only the message prefix is compared, so text after the expected fault is allowed.
      EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message);
    }
  }
}

}  // namespace
