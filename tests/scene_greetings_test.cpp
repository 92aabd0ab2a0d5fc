#include <gtest/gtest.h>

#include "fx/blur.h"
#include "scenes/scenes.h"
#include "tests/support/late_scenes.h"

namespace {

const std::vector<TextAt> Greetings = {
    {10, 90, "        VOK     "}, {5, 90, "      rakastaa  "},  {5, 90, "                "},
    {5, 90, "       murtel   "},  {5, 90, "      pirkaso   "},  {10, 90, "       rovek    "},
    {5, 90, "     sulvanteri "},  {10, 90, "        xr!     "}, {10, 90, "        vuv     "},
    {5, 90, "         jt     "},  {10, 90, "      tarmeli   "}, {10, 90, "      kolvari   "},
    {10, 90, "    brummelakso "}, {10, 90, "       nuvak    "}, {10, 90, "       drime    "},
    {10, 90, "      velkamo   "}, {5, 90, "        ruvo    "},  {5, 90, "        okso    "},
    {5, 90, "                "},
};
constexpr int NoText = -1, UnknownText = -2;

// The background is 1 wherever the test does not look at one pixel, the overlay 0, so
// the odd columns of the text rows are 1 except under ink.
using InkMask = std::vector<bool>;
InkMask OddColumnInk(const Frame& frame, std::uint8_t clear) {
  InkMask ink;
  for (int y = 90; y < 106; ++y) {
    for (int x = 1; x < FrameWidth; x += 2) ink.push_back(frame[y * FrameWidth + x] != clear);
  }
  return ink;
}

int GreetingShown(const Frame& frame) {
  const InkMask ink = OddColumnInk(frame, 1);
  if (std::none_of(ink.begin(), ink.end(), [](bool b) { return b; })) return NoText;
  for (std::size_t e = 0; e < Greetings.size(); ++e) {
    if (OddColumnInk(TextFrame({Greetings[e]}), 0) == ink) return static_cast<int>(e);
  }
  return UnknownText;
}

bool InGreetingWindow(int position, int row) {
  return (position == 14 && row >= 32) || position == 15 || (position == 16 && row <= 32);
}

bool BarsBlack(const Shown& shown) {
  for (int y : {0, 1, 2, 3, 4, 5, 6, 193, 194, 195, 196, 197, 198, 199}) {
    for (int x = 0; x < FrameWidth; ++x) {
      if (shown.Pixel(x, y) != 0) return false;
    }
  }
  return true;
}

class GreetingsTest : public LateSceneMachine {};

TEST_F(GreetingsTest, NamesFlashThreeFramesEachOverShiftingColoursInTheirWindow) {
  // Rows of 50 ms, one a frame: the window of 129 rows lasts 129 frames, more than two
  // rounds of 57, and its last frame shows a name.
  Start(Song(19, 50));
  std::fill_n(Buffer0, FrameSize, 1);
  Buffer0[50 * FrameWidth + 100] = 10;
  Buffer0[50 * FrameWidth + 101] = 10;
  Buffer0[160 * FrameWidth + 103] = 250;
  std::fill_n(Buffer1, FrameSize, 0);
  Buffer1[160 * FrameWidth + 103] = 40;
  for (int y = 150; y < 180; ++y) std::fill_n(Buffer1 + y * FrameWidth + 200, 100, 200);
  std::array<std::uint8_t, BlockSize> overlay{};
  std::copy_n(Buffer1, FrameSize, overlay.begin());
  CurrentPalette.fill(40);
  WaitPosition(14);
  // The scene starts half a row into position 14, so that every poll falls in the middle
  // of a row and sees each row once: rows 32 of positions 14 and 16 (the window's edges),
  // row 47 and row 48 of position 17 among them.
  machine().Delay(25);
  Play(PlayGreetings);

  const std::vector<Shown> frames(film.begin(), film.end() - FadeSteps);
  // Even columns step down 15 a frame, odd ones stay; the overlay adds a quarter, wrapping.
  EXPECT_EQ(frames[0].Pixel(100, 50), 251);
  EXPECT_EQ(frames[1].Pixel(100, 50), 236);
  EXPECT_EQ(frames[1].Pixel(101, 50), 10);
  EXPECT_EQ(frames[0].Pixel(103, 160), 4);

  // Each frame decides by the place polled at the end of the frame before.
  int textFrames = 0, blurs = 0;
  for (std::size_t j = 0; j < frames.size(); ++j) {
    const Shown& frame = frames[j];
    SCOPED_TRACE(testing::Message()
                 << "frame " << j << " at " << frame.position << ", " << frame.row);
    EXPECT_TRUE(BarsBlack(frame));
    int expected = NoText;
    if (InGreetingWindow(frame.position, frame.row)) {
      expected = textFrames++ / 3 % 19;
      if (expected == 2 || expected == 18) expected = NoText;
    }
    EXPECT_EQ(GreetingShown(*frame.screen), expected);
    // The overlay near a corner of its block, blurred on the frames before that were at 17.
    EXPECT_EQ(frame.Pixel(201, 151), 1 + (overlay[151 * FrameWidth + 201] >> 2));
    if (frame.position == 17) {
      BlurBuffer(overlay.data());
      ++blurs;
    }
  }
  EXPECT_GT(textFrames, 57);
  int edgePolls = 0;
  for (const Shown& frame : frames) {
    edgePolls += frame.row == 32 && (frame.position == 14 || frame.position == 16);
  }
  EXPECT_EQ(edgePolls, 2) << "polls on row 32 of positions 14 and 16";

  // The last frame follows the poll that saw row 47 of position 17, and ends on row 48.
  EXPECT_EQ(frames.back().position, 17);
  EXPECT_EQ(frames.back().row, 47);
  EXPECT_EQ(MusicInfo->Position, 17);
  EXPECT_EQ(MusicInfo->Row, 48);

  // The overlay dissolves only while position 17 plays, one blur a frame.
  EXPECT_GT(blurs, 0);
  EXPECT_TRUE(std::equal(Buffer1, Buffer1 + FrameSize, overlay.begin()));
  ExpectFade(film.size() - FadeSteps, 5, Palette{});
  EXPECT_EQ(CurrentPalette, Palette{});
}

}  // namespace
