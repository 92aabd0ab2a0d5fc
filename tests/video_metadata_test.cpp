#include "tools/render/video/video_metadata.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/render/video/frame_plan.h"

namespace {

// The names the page gives its chapters, scene by scene.
TEST(VideoChapters, AreNamedAsThePageNamesThem) {
  const std::vector<std::pair<std::string, std::string>> names = {
      {"PlayOpeningTitles", "Opening titles"}, {"PlayWordMontage", "Word montage"},
      {"PlayTruthCards", "Truth cards"},       {"PlayMirrorMorph", "Mirror morph"},
      {"PlayRotozoomer", "Rotozoomer"},        {"PlayPaletteTransition", "Palette transition"},
      {"PlayQuestionTexts", "Question texts"}, {"PlayPictureAnimation", "Picture animation"},
      {"PreparePictureSet", "Picture set"},    {"PlayGreetings", "Greetings"},
      {"PlayFlashWarps", "Flash warps"},       {"PlayClosingTexts", "Closing texts"}};
  for (const auto& [scene, title] : names) EXPECT_EQ(ChapterTitle(scene), title);
}

TimelineScene At(const char* name, double start, double end) {
  return {.name = name,
          .start = static_cast<Ticks>(start * TicksPerSecond),
          .end = static_cast<Ticks>(end * TicksPerSecond)};
}

// Each chapter begins on the first frame at or after its scene's start, counted from the
// span's start; a scene begun before the span begins the video; a scene of no time of its
// own is a chapter of no frames; a scene after the last frame has none.
TEST(VideoChapters, BeginOnTheFirstFrameAtOrAfterTheirScene) {
  const std::vector<TimelineScene> scenes = {At("PlayA", 0, 10.01), At("PlayB", 10.01, 12),
                                             At("PlayC", 12, 12), At("PlayD", 12, 20),
                                             At("PlayE", 20, 30)};
  struct Case {
    ShowSpan span;
    int fps;
    std::int64_t frames;
    std::vector<std::int64_t> firsts;  // of A to D
  };
  const Case cases[] = {
      {{0, 20 * TicksPerSecond}, 60, 1200, {0, 601, 720, 720}},
      {{0, 20 * TicksPerSecond}, 70, 1400, {0, 701, 840, 840}},
      {{0, 20 * TicksPerSecond}, 24, 480, {0, 241, 288, 288}},
      {{5 * TicksPerSecond, 20 * TicksPerSecond}, 25, 375, {0, 126, 175, 175}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fps) + " from " + std::to_string(c.span.from));
    const std::vector<Chapter> chapters = Chapters(scenes, c.span, c.fps, c.frames);
    ASSERT_EQ(chapters.size(), c.firsts.size());
    for (std::size_t i = 0; i < chapters.size(); ++i) {
      EXPECT_EQ(chapters[i].title, std::string(1, static_cast<char>('A' + i)));
      EXPECT_EQ(chapters[i].first, c.firsts[i]);
      EXPECT_EQ(chapters[i].end, i + 1 < chapters.size() ? c.firsts[i + 1] : c.frames);
    }
  }
}

// The key frames stay 3.6 s apart at every rate.
TEST(VideoChapters, KeyFramesKeepTheirTimeAtEveryRate) {
  for (const auto& [fps, interval] :
       {std::pair{70, 250}, {60, 214}, {50, 179}, {30, 107}, {25, 89}, {24, 86}}) {
    EXPECT_TRUE(FrameRateFits(fps));
    EXPECT_EQ(FramePlan(fps).KeyInterval(), interval) << fps;
  }
  for (const int fps : {0, 48, 71, 120}) EXPECT_FALSE(FrameRateFits(fps)) << fps;
}

}  // namespace
