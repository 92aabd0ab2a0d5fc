#include <gtest/gtest.h>

#include "picture/picture_file.h"
#include "scenes/scenes.h"
#include "tests/support/late_scenes.h"

namespace {

// Picture n of data.003: its own pixels, and a palette whose entry 255 is not black.
picture_codec::Picture Still(int n) {
  picture_codec::Picture picture;
  for (int i = 0; i < FrameSize; ++i) picture.pixels[i] = static_cast<std::uint8_t>(i * n / 7);
  Palette palette;
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>((i + 5 * n) % 64);
  palette[765] = 63;
  picture.palette = palette;
  return picture;
}

class PictureSetTest : public LateSceneMachine {
 protected:
  // As the mirror morph leaves it: data.003 open in slot 2, its first picture read.
  void Enter(int position, int row, int pictures = 4) {
    std::vector<picture_codec::Picture> file;
    for (int n = 1; n <= pictures; ++n) file.push_back(Still(n));
    WritePictures("data.003", file, RawFormatWithPalette);
    Start(Song(16, 10));
    std::fill_n(Buffer4, FrameSize, 99);
    OpenPictureFile("data.003", 2);
    DecodePicture(Buffer0, 2);
    WaitPosition(static_cast<std::int16_t>(position));
    WaitRow(static_cast<std::int16_t>(row));
    Play(PreparePictureSet);
  }
};

TEST_F(PictureSetTest, KeepsThePicturesAndPalettesOfTheClosingScenes) {
  Enter(13, 50);
  EXPECT_TRUE(std::equal(Buffer1, Buffer1 + FrameSize, Still(2).pixels.begin()));
  EXPECT_TRUE(std::equal(Buffer5, Buffer5 + FrameSize, Still(2).pixels.begin()));
  EXPECT_TRUE(std::equal(Buffer0, Buffer0 + FrameSize, Still(3).pixels.begin()));
  EXPECT_TRUE(std::equal(Buffer4, Buffer4 + FrameSize, Still(4).pixels.begin()));
  EXPECT_EQ(SparePalette1, *Still(2).palette);
  EXPECT_EQ(SparePalette2, *Still(4).palette);
  Palette greetings = *Still(3).palette;
  greetings[765] = greetings[766] = greetings[767] = 0;
  EXPECT_EQ(SparePalette3, greetings);
  EXPECT_EQ(TargetPalette, greetings);
  EXPECT_EQ(CurrentPalette, greetings);
  EXPECT_EQ(PictureSlots[2].file, nullptr);
  // The pause shows entry 0 of that palette over a black screen.
  const Frame black(FrameSize, 0);
  for (const Shown& shown : film) {
    EXPECT_EQ(*shown.screen, black);
    EXPECT_EQ(shown.dac, greetings);
  }
  EXPECT_EQ(MusicInfo->Position, 14);
  EXPECT_EQ(MusicInfo->Row, 0);
}

// Past the end of the file a picture reads as a header alone: its buffer keeps what it
// held and the palette of the picture before is kept again in its place.
TEST_F(PictureSetTest, FewerThanFourPicturesLeaveBuffersAsTheyWereAndRepeatAPalette) {
  struct Case {
    int pictures;
    int inBuffer0;         // the third picture, or the first that the mirror morph left
    int greetingsPalette;  // the picture whose palette the greetings get
  };
  const Case cases[] = {{3, 3, 3}, {2, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pictures << " pictures");
    Enter(13, 50, c.pictures);
    EXPECT_TRUE(std::equal(Buffer1, Buffer1 + FrameSize, Still(2).pixels.begin()));
    EXPECT_TRUE(std::equal(Buffer5, Buffer5 + FrameSize, Still(2).pixels.begin()));
    EXPECT_TRUE(std::equal(Buffer0, Buffer0 + FrameSize, Still(c.inBuffer0).pixels.begin()));
    EXPECT_TRUE(std::all_of(Buffer4, Buffer4 + FrameSize, [](int v) { return v == 99; }));
    Palette greetings = *Still(c.greetingsPalette).palette;
    greetings[765] = greetings[766] = greetings[767] = 0;
    EXPECT_EQ(SparePalette1, *Still(2).palette);
    EXPECT_EQ(SparePalette3, greetings);
    EXPECT_EQ(SparePalette2, greetings) << "the palette before, entry 255 black";
    EXPECT_EQ(TargetPalette, greetings);
    EXPECT_EQ(PictureSlots[2].file, nullptr);
    EXPECT_EQ(MusicInfo->Position, 14);
  }
}

TEST_F(PictureSetTest, WaitEndsWithinPositionFourteenOrWhenItComesRoundAgain) {
  struct Case {
    int position, row;
    int rowsWaited;
    int rowAtEnd;
  };
  // Rows of 10 ms, a song of 16 positions.
  const Case cases[] = {
      {14, 5, 0, 5},        // still within position 14: the wait ends at once
      {15, 0, 15 * 64, 0},  // past it: the song wraps and plays 0..13 first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "entered at " << c.position << ", " << c.row);
    Enter(c.position, c.row);
    EXPECT_EQ(MusicInfo->Position, 14);
    EXPECT_EQ(MusicInfo->Row, c.rowAtEnd);
    const Ticks waited = film.empty() ? 0 : film.back().to - film.front().from;
    EXPECT_NEAR(Seconds(waited), c.rowsWaited * 0.010, 0.007);
  }
}

}  // namespace
