#include <gtest/gtest.h>

#include "fx/tables.h"
#include "picture/picture_file.h"
#include "scenes/scenes.h"
#include "show/scene_state.h"
#include "tests/support/late_scenes.h"

namespace {

// A flat picture one level brighter: the blur settles a flat field one level below its
// value, so the middle of the frame shows `level`.
picture_codec::Picture FlatAfterBlur(int level) {
  return UniformPicture(static_cast<std::uint8_t>(level == 0 ? 0 : level + 1));
}

class PictureAnimationTest : public LateSceneMachine {
 protected:
  // As the question texts leave it: Buffer0 to Buffer4 zero, Buffer5 not, the ramp shown.
  void Enter() {
    std::fill_n(Buffer5, FrameSize, 200);
    LeaveFlag = false;
    CurrentPalette = TitleRamp;
    ShowPalette(TitleRamp);
  }

  // The middle pixel of every frame the scene showed before its fade.
  std::vector<int> MiddleOfEachFrame() const {
    std::vector<int> middles;
    for (std::size_t i = 0; i + FadeSteps < film.size(); ++i) {
      middles.push_back(film[i].Pixel(160, 100));
    }
    return middles;
  }
};

TEST_F(PictureAnimationTest, TrailShowsTheTwoFramesBeforeAtHalfAndQuarterIndex) {
  const std::vector<int> levels = {0, 0, 200, 0, 0, 200, 120, 0, 200, 120, 7};
  std::vector<picture_codec::Picture> pictures;
  for (int level : levels) pictures.push_back(FlatAfterBlur(level));
  pictures.resize(20, UniformPicture(0));
  WritePictures("data.001", pictures);
  Start(Song(16, 10));
  WaitPosition(10);
  Enter();
  Play(PlayPictureAnimation);

  // Two frames over black history (Buffer5's old contents never show), then the first
  // frame under the second at half index; then the cases (current, previous, before):
  // (0, 0, 200) shows 50, (0, 120, 200) shows 60, (7, 120, 200) shows 7.
  const std::vector<int> expected = {0, 0, 200, 100, 50, 200, 120, 60, 200, 120, 7};
  std::vector<int> middles = MiddleOfEachFrame();
  ASSERT_GE(middles.size(), expected.size());
  middles.resize(expected.size());
  EXPECT_EQ(middles, expected);
}

TEST_F(PictureAnimationTest, FewerThanTwentyPicturesBlurTheLastAgainUntilThePassEnds) {
  WritePictures("data.001", {FlatAfterBlur(40), FlatAfterBlur(80), FlatAfterBlur(120)});
  Start(Song(16, 10));
  WaitPosition(10);
  Enter();
  Play(PlayPictureAnimation);

  // Each blur of the same flat picture takes one more level off; the next pass starts
  // again with the first picture, over the trail of the last one.
  std::vector<int> expected = {40, 80, 120};
  for (int level = 119; level >= 103; --level) expected.push_back(level);
  expected.insert(expected.end(), {40, 80, 120});
  std::vector<int> middles = MiddleOfEachFrame();
  ASSERT_GE(middles.size(), expected.size());
  middles.resize(expected.size());
  EXPECT_EQ(middles, expected);
}

TEST_F(PictureAnimationTest, EndMarkSeenOnFrameSevenClosesThePassAndFadesAtOnce) {
  // Pictures with palettes of their own, which the scene never shows.
  std::vector<picture_codec::Picture> pictures;
  for (int i = 1; i <= 20; ++i) {
    pictures.push_back(FlatAfterBlur(10 * i));
    pictures.back().palette.emplace().fill(static_cast<std::uint8_t>(i));
  }
  WritePictures("data.001", pictures);
  // Rows of 10 ms: positions 0..11 last a row each, 12 breaks to row 46 of 13 at 300 ms,
  // from where rows last 40 ms: the poll of frame 6 (at 350 ms) sees row 47, the poll of
  // frame 7 (at 400 ms) row 48.
  s3m::Song song = test_songs::Silent({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 0, 0}, 3);
  song.patterns[1].cells[0][0] = {.effect = s3m::PatternBreak, .info = 0x00};
  song.patterns[2].cells[17][0] = {.effect = s3m::PatternBreak, .info = s3m::BreakToRow(46)};
  test_songs::SlowDownAt(song, 13, 46, 4);
  Start(song);
  Enter();
  Play(PlayPictureAnimation);

  EXPECT_EQ(MiddleOfEachFrame(), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80}));
  for (std::size_t i = 0; i + FadeSteps < film.size(); ++i) EXPECT_EQ(film[i].dac, TitleRamp);
  EXPECT_EQ(film[film.size() - FadeSteps - 1].position, 13);
  EXPECT_EQ(film[film.size() - FadeSteps - 1].row, 47);
  EXPECT_EQ(MusicInfo->Position, 13);
  EXPECT_EQ(MusicInfo->Row, 48);
  EXPECT_TRUE(LeaveFlag);
  EXPECT_EQ(FrameIndex, 7);
  EXPECT_EQ(PictureSlots[1].file, nullptr);
  // The fade follows the last frame at once, over that frame, down to black.
  const std::vector<Shown> fade(film.end() - FadeSteps, film.end());
  EXPECT_EQ(fade.front().from, 400 * TicksPerMillisecond);
  for (const Shown& step : fade) EXPECT_EQ(step.screen, fade.front().screen);
  EXPECT_EQ(fade.front().Pixel(160, 100), 80);
  EXPECT_EQ(fade.back().dac, Palette{});
  EXPECT_EQ(CurrentPalette, Palette{});
  EXPECT_EQ(machine().Now(), (400 + FadeSteps * 5) * TicksPerMillisecond);
}

TEST_F(PictureAnimationTest, PhaseReadsTheWavesPastEntry3999OnALongRun) {
  picture_codec::Picture picture;
  for (int i = 0; i < FrameSize; ++i) {
    picture.pixels[i] = static_cast<std::uint8_t>((i % FrameWidth) ^ (i / FrameWidth));
  }
  WritePictures("data.001", std::vector<picture_codec::Picture>(20, picture), RawFormat);
  // Rows of 25 ms from the song's start: 880 rows to the end mark, 440 frames.
  Start(Song(16, 25));
  machine().OnShown({});
  Enter();
  PlayPictureAnimation();

  const Ticks lastFrameEnd = machine().Now() - FadeSteps * 5 * TicksPerMillisecond;
  const auto frames = static_cast<unsigned>(lastFrameEnd / TicksPerFrameSlot);
  const unsigned k = 194 + 10 * (frames - 1);
  ASSERT_GT(k + FrameWidth, 4000u) << "the run never read past entry 3999";
  for (int y = 0; y < FrameHeight; ++y) {
    for (int x = 0; x < FrameWidth; ++x) {
      const int dx = WarpTable2[k + x], dy = WarpTable1[k + y];
      const std::uint16_t from = static_cast<std::uint16_t>((y + dy) * FrameWidth + x + dx);
      ASSERT_EQ(Buffer1[y * FrameWidth + x], Buffer0[from]) << x << ", " << y;
    }
  }
}

}  // namespace
