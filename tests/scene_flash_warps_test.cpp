/*
 * Checks the flash-warps scene. There are four blocks, each an all-white palette frame followed by
 * frames of the second picture warped with the phase rising 10 a frame. The closing picture then
 * fades down from white and out to black. Enter seeds every buffer the scene reads or must ignore.
 * Warped recomputes each expected frame from the saved picture, with a margin of 0 or junk.
 */
#include <gtest/gtest.h>

#include "fx/warp.h"
#include "scenes/scenes.h"
#include "tests/support/late_scenes.h"

namespace {

// The form and table pair expected for one block, picked by block index in the test.
struct Block {
  int endPosition;
  WarpForm form;
  const WarpTable* tx;
  const WarpTable* ty;
};
const Block Blocks[] = {
    {19, WarpForm::Crossed, &WarpTable4, &WarpTable3},
    {20, WarpForm::Crossed, &WarpTable6, &WarpTable5},
    {21, WarpForm::Separable, &WarpTable4, &WarpTable3},
    {22, WarpForm::Separable, &WarpTable6, &WarpTable5},
};

// Entries step through 0..63 modulo 64. For example, step 3 and offset 0 gives 0, 3, ..., 63, 2,
// 5, so each spare palette is distinct and recognisable.
Palette Levels(int step, int offset) {
  Palette palette;
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>((i * step + offset) % 64);
  return palette;
}

bool AllWhite(const Palette& dac) {
  return std::all_of(dac.begin(), dac.end(), [](std::uint8_t level) { return level == 63; });
}

class FlashWarpsTest : public LateSceneMachine {
 protected:
  // The second picture warped into rows 20..179 between black bars, its margin `margin`.
  Frame Warped(const Block& block, unsigned k, std::uint8_t margin) const {
    // The source is a whole block: the picture in its frame part and the margin value beyond it,
    // so warped reads past the picture pick up that margin.
    std::array<std::uint8_t, BlockSize> source, destination{};
    std::copy_n(picture_.begin(), FrameSize, source.begin());
    std::fill(source.begin() + FrameSize, source.end(), margin);
    WarpBuffer(source.data(), destination.data(), 0, 319, 20, 179, *block.tx, *block.ty, block.form,
               k);
    return FrameOf(destination.data());
  }

  // As the greetings leave it, with junk wherever the scene must not let it through.
  void Enter() {
    for (int i = 0; i < FrameSize; ++i) {
      picture_[i] = static_cast<std::uint8_t>(1 + (i % FrameWidth * 3 + i / FrameWidth * 7) % 250);
      closing_[i] = static_cast<std::uint8_t>(i % FrameWidth + i / FrameWidth);
    }
    std::copy(picture_.begin(), picture_.end(), Buffer5);
    std::copy(closing_.begin(), closing_.end(), Buffer4);
    // A junk margin of 77 beyond Buffer0's frame: a frame matching Warped with margin 0 proves the
    // scene zeroed that margin before warping.
    std::fill(Buffer0 + FrameSize, Buffer0 + BlockSize, 77);
    std::fill_n(Buffer1, FrameSize, 55);
    std::fill_n(Screen, FrameSize, 33);
    SparePalette1 = Levels(3, 0);
    SparePalette2 = Levels(5, 1);
    CurrentPalette.fill(0);
    ShowPalette(CurrentPalette);
  }

  Frame picture_ = Frame(FrameSize), closing_ = Frame(FrameSize);
};

TEST_F(FlashWarpsTest, EachBlockFlashesWhiteAndWarpsFromPhaseZeroBetweenBlackBars) {
  // Rows of 50 ms: 64 frames a block, long enough for the waves to reach the margin.
  Start(Song(24, 50));
  Enter();
  WaitPosition(17);
  WaitRow(50);
  Play(PlayFlashWarps);

  std::vector<std::size_t> flashes;
  for (std::size_t i = 0; i < film.size(); ++i) {
    if (AllWhite(film[i].dac)) flashes.push_back(i);
  }
  // Only four frames are all white. The closing flash already shows the fade's first step, whose
  // levels are only raised to 62.
  ASSERT_EQ(flashes.size(), 4u) << "the closing flash turns into the fade's first step at once";
  const auto closing = std::find_if(film.begin() + flashes[3], film.end(),
                                    [&](const Shown& shown) { return *shown.screen == closing_; });
  ASSERT_NE(closing, film.end());
  flashes.push_back(closing - film.begin());

  bool marginRead = false;
  for (int b = 0; b < 4; ++b) {
    SCOPED_TRACE(testing::Message() << "block " << b + 1);
    const Shown& flash = film[flashes[b]];
    EXPECT_EQ(flash.position, 18 + b);
    // Each flash holds for 30 ms.
    EXPECT_EQ(flash.to - flash.from, 30 * TicksPerMillisecond);
    unsigned k = 0;
    for (std::size_t i = flashes[b] + 1; i < flashes[b + 1]; ++i, k += 10) {
      const Shown& shown = film[i];
      ASSERT_TRUE(*shown.screen == Warped(Blocks[b], k, 0)) << "phase " << k;
      EXPECT_EQ(shown.dac, SparePalette1);
      // Unless some frame differs between margins 0 and 77, the waves never reached the margin and
      // the margin check would prove nothing.
      marginRead |= Warped(Blocks[b], k, 77) != *shown.screen;
    }
    // More than ten warped frames per block, so the phase has advanced well past zero.
    EXPECT_GT(k, 100u);
  }
  EXPECT_TRUE(marginRead) << "no frame reads the margin";

  // The closing picture: its fade down starts from white, then it fades out at row 56.
  EXPECT_EQ(closing->position, 22);
  Palette firstStep = SparePalette2;
  // The fade down starts from white: every level of the target is raised to at least 62.
  for (std::uint8_t& level : firstStep) level = std::max<std::uint8_t>(level, 62);
  EXPECT_EQ(closing->dac, firstStep);
  ExpectFade(closing - film.begin(), 10, SparePalette2);
  ExpectFade(film.size() - FadeSteps, 5, Palette{});
  EXPECT_EQ(film[film.size() - FadeSteps].row, 56);
  EXPECT_EQ(CurrentPalette, Palette{});
  EXPECT_EQ(MusicInfo->Position, 22);
  EXPECT_EQ(MusicInfo->Row, 56);
  EXPECT_TRUE(FrameOf(Screen) == closing_);
  EXPECT_TRUE(FrameOf(Buffer0) == picture_);
}

}  // namespace
