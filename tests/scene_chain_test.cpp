#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fx/blur.h"
#include "fx/warp.h"
#include "scenes/scenes.h"
#include "tests/support/late_scenes.h"

namespace {

using Block = std::vector<std::uint8_t>;

// Rows of 50 ms; positions 5 to 8 of eight rows each, for a short rotozoomer.
s3m::Song ChainSong() {
  return test_songs::PositionRows({64, 64, 64, 64, 64, 8, 8, 8, 8, 64}, 1, 50);
}

Palette StepTowardBlack(Palette palette) {
  for (std::uint8_t& level : palette) level = level > 0 ? level - 1 : 0;
  return palette;
}

Palette GreyRampLevels() {
  Palette ramp;
  for (int i = 0; i < 768; ++i) ramp[i] = static_cast<std::uint8_t>(i / 3 / 4);
  return ramp;
}

// The rotozoomer's frames over a black texture: what the mirror morph left in Buffer0
// dissolves under the blur between the zero samples, the morphed picture added a quarter.
class RotozoomerModel {
 public:
  RotozoomerModel(const Frame& samples, const Frame& overlay)
      : samples_(BlockSize, 0), overlay_(overlay), warped_(BlockSize, 0) {
    std::copy(samples.begin(), samples.end(), samples_.begin());
  }

  Frame Next(int polledPosition) {
    for (int r = 0; r < 100; ++r) {
      for (int s = 0; s < 80; ++s) samples_[2 + 2 * FrameWidth * r + 4 * s] = 0;
    }
    BlurBuffer(samples_.data());
    Block frame = samples_;
    std::fill(frame.begin() + FrameSize, frame.end(), 0);
    for (int o = 1280; o <= 62389; ++o)
      frame[o] = static_cast<std::uint8_t>(frame[o] + overlay_[o] / 4);
    if (polledPosition >= 7) {
      WarpBuffer(frame.data(), warped_.data(), 11, 308, 5, 193, WarpTable2, WarpTable1,
                 WarpForm::Separable, phase_);
      phase_ += 10;
      return Frame(warped_.begin(), warped_.begin() + FrameSize);
    }
    for (int y = 0; y < FrameHeight; ++y) {
      for (int x = 0; x < FrameWidth; ++x) {
        if (y < 5 || y > 193 || x < 11 || x > 308) frame[y * FrameWidth + x] = 0;
      }
    }
    return Frame(frame.begin(), frame.begin() + FrameSize);
  }

 private:
  Block samples_;
  Frame overlay_;
  Block warped_;
  unsigned phase_ = 0;
};

class SceneChainTest : public LateSceneMachine {
 protected:
  // The first stretch after the first poll that saw the position at the row or later.
  std::size_t FirstPolled(int position, int row) const {
    for (std::size_t i = 0; i < film.size(); ++i) {
      if (film[i].position == position && film[i].row >= row) return i;
    }
    return film.size();
  }
};

// The truth cards, the mirror morph and the rotozoomer one after the other, each from
// what the one before left on the screen, in the palettes and in the buffers.
TEST_F(SceneChainTest, CardsMorphAndRotozoomerEachStartFromWhatTheSceneBeforeLeft) {
  picture_codec::Picture upright;
  for (int i = 0; i < FrameSize; ++i) {
    upright.pixels[i] = static_cast<std::uint8_t>(i % FrameWidth * 7 + i / FrameWidth * 3);
  }
  WritePictures("data.003", {upright}, RawFormat);
  Frame mirror(FrameSize);
  for (int i = 0; i < FrameSize; ++i) {
    mirror[i] = upright.pixels[i - i % FrameWidth + FrameWidth - 1 - i % FrameWidth];
  }
  const Frame card2 = TextFrame(
      {{5, 70, " päärynä on päärynä"}, {5, 90, "     on päärynä"}, {14, 110, "     ei omena. "}});
  Palette goal;
  for (int i = 0; i < 768; ++i) goal[i] = static_cast<std::uint8_t>(i % 64);

  // As the word montage leaves it, the texture black.
  Start(ChainSong());
  std::fill(Buffer4, Buffer4 + BlockSize, 0);
  TargetPalette = goal;
  CurrentPalette = TitleRamp;
  ShowPalette(TitleRamp);
  WaitPosition(1);
  WaitRow(48);
  film.clear();
  PlayTruthCards();
  PlayMirrorMorph();
  PlayRotozoomer();

  // The cards fade out from the truth cards' colours in steps of 10 ms, from row 48 of
  // position 2; the screen stays black until position 3.
  const std::size_t cardsOut = FirstPolled(2, 48);
  ASSERT_LT(cardsOut, film.size());
  EXPECT_EQ(film[cardsOut].row, 48);
  EXPECT_TRUE(*film[cardsOut - 1].screen == card2);
  EXPECT_EQ(film[cardsOut - 1].dac, goal);
  EXPECT_EQ(film[cardsOut].dac, StepTowardBlack(goal));
  ExpectFade(cardsOut, 10, Palette{});
  EXPECT_TRUE(*film[cardsOut].screen == card2);
  const std::size_t mirrorIn = FirstPolled(3, 0);
  ASSERT_LT(mirrorIn, film.size());
  for (std::size_t i = cardsOut + FadeSteps; i < mirrorIn; ++i) EXPECT_EQ(film[i].dac, Palette{});

  // The mirrored picture fades in, in grey, in steps of 10 ms, and holds for 100 ms.
  EXPECT_EQ(film[mirrorIn].row, 0);
  EXPECT_TRUE(*film[mirrorIn].screen == mirror);
  ExpectFade(mirrorIn, 10, GreyRampLevels());
  const Shown& hold = film[mirrorIn + FadeSteps];
  EXPECT_EQ(hold.to - hold.from, 100 * TicksPerMillisecond);
  EXPECT_TRUE(*hold.screen == mirror);

  // The morph ends at row 48 of position 4 and fades out in steps of 5 ms; the screen is
  // then cleared under the black palette until position 5.
  const std::size_t morphOut = FirstPolled(4, 48);
  ASSERT_LT(morphOut, film.size());
  ExpectFade(morphOut, 5, Palette{});
  const Frame morphed = *film[morphOut].screen;
  EXPECT_TRUE(morphed != mirror);
  const std::size_t rotoIn = FirstPolled(5, 0);
  ASSERT_LT(rotoIn, film.size());
  ASSERT_GT(rotoIn, morphOut + FadeSteps) << "no wait for position 5";
  const Frame black(FrameSize, 0);
  for (std::size_t i = morphOut + FadeSteps; i <= rotoIn; ++i) {
    EXPECT_TRUE(*film[i].screen == black) << "stretch " << i;
  }
  EXPECT_EQ(film[rotoIn - 1].dac, Palette{});
  EXPECT_EQ(film[rotoIn].dac, film.back().dac) << "the rotozoomer's palette";

  // One frame a retrace, from the upright picture that the morph left in Buffer0, under
  // the last morphed frame.
  RotozoomerModel model(Frame(upright.pixels.begin(), upright.pixels.end()), morphed);
  int warped = 0;
  for (std::size_t i = rotoIn + 1; i < film.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i - rotoIn << " at " << film[i].position);
    EXPECT_EQ(film[i].to - film[i].from, TicksPerRetrace);
    ASSERT_TRUE(*film[i].screen == model.Next(film[i].position));
    warped += film[i].position >= 7;
  }
  EXPECT_TRUE(FrameOf(Screen) == model.Next(MusicInfo->Position));
  EXPECT_EQ(MusicInfo->Position, 9);
  EXPECT_GT(warped, 40);
}

}  // namespace
