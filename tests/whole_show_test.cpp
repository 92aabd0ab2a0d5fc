#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "show/music_sync.h"
#include "show/show.h"
#include "tests/support/show_data_machine.h"

namespace {

const std::vector<std::string> SceneOrder = {
    "PlayOpeningTitles", "PlayWordMontage",       "PlayTruthCards",    "PlayMirrorMorph",
    "PlayRotozoomer",    "PlayPaletteTransition", "PlayQuestionTexts", "PlayPictureAnimation",
    "PreparePictureSet", "PlayGreetings",         "PlayFlashWarps",    "PlayClosingTexts"};

struct Played {
  std::string name;
  Ticks start;
};

// A poll that saw a new place of the music, and when.
struct Polled {
  Ticks at;
  int position, row;
};

// Each scene starts on the place of the music that the scene before waits for, or that
// long after it when a fade follows the wait. The mirror morph ends after its last frame.
struct SceneStart {
  const char* name;
  int position, row;
  int fadeMs;
};
const SceneStart SceneStarts[] = {
    {"PlayWordMontage", 0, 34, 0},         {"PlayTruthCards", 1, 48, 0},
    {"PlayMirrorMorph", 2, 0, 63 * 10},    {"PlayPaletteTransition", 9, 0, 0},
    {"PlayQuestionTexts", 9, 0, 0},        {"PlayPictureAnimation", 10, 0, 0},
    {"PreparePictureSet", 13, 48, 63 * 5}, {"PlayGreetings", 14, 0, 0},
    {"PlayFlashWarps", 17, 48, 63 * 5},    {"PlayClosingTexts", 22, 56, 63 * 5},
};

// The whole show on its own data files, as the build writes them.
class WholeShowTest : public ShowDataMachine {
 protected:
  int Run(VirtualOptions options, std::vector<Played>& played) {
    Install(options);
    polls_.clear();
    machine().OnScene([&](const char* name, Ticks at) {
      if (name != nullptr) played.push_back({name, at});
    });
    machine().OnShown([this](Ticks from, Ticks) {
      if (MusicInfo == nullptr) return;
      const Polled now{from, MusicInfo->Position, MusicInfo->Row};
      if (polls_.empty() || polls_.back().position != now.position ||
          polls_.back().row != now.row) {
        polls_.push_back(now);
      }
    });
    return RunShow();
  }

  // The first poll of the show that saw the position at the row or later.
  const Polled* FirstPolled(int position, int row) const {
    for (const Polled& p : polls_) {
      if (p.position == position && p.row >= row) return &p;
    }
    return nullptr;
  }

  std::vector<Polled> polls_;
};

TEST_F(WholeShowTest, PlaysEverySceneInOrderAndEndsSilentlyWithEscHeardInEach) {
  std::vector<Played> played;
  ASSERT_EQ(Run({}, played), 0);
  EXPECT_EQ(machine().Console(), LoadingLine);
  ExpectShowClosed(machine());
  std::vector<std::string> names;
  for (const Played& p : played) names.push_back(p.name);
  ASSERT_EQ(names, SceneOrder);
  const Ticks end = machine().Now();
  EXPECT_GT(Seconds(end), 150.0);
  for (const SceneStart& expected : SceneStarts) {
    SCOPED_TRACE(expected.name);
    const auto scene = std::find_if(played.begin(), played.end(),
                                    [&](const Played& p) { return p.name == expected.name; });
    ASSERT_NE(scene, played.end());
    const Polled* mark = FirstPolled(expected.position, expected.row);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(scene->start - mark->at, expected.fadeMs * TicksPerMillisecond)
        << "the first poll at " << expected.position << ", " << expected.row << " or later came at "
        << Seconds(mark->at) << " s, with row " << mark->row;
  }

  for (std::size_t i = 0; i < played.size(); ++i) {
    const Ticks sceneEnd = i + 1 < played.size() ? played[i + 1].start : end;
    if (sceneEnd == played[i].start) continue;  // a scene of a single moment has no poll
    SCOPED_TRACE(played[i].name);
    std::vector<Played> aborted;
    const Ticks escAt = (played[i].start + sceneEnd) / 2;
    EXPECT_EQ(Run({.escAt = escAt}, aborted), 0);
    EXPECT_EQ(machine().Console(), std::string(LoadingLine) + FarewellLine);
    ASSERT_FALSE(aborted.empty());
    EXPECT_EQ(aborted.back().name, played[i].name);
    EXPECT_LT(Seconds(machine().Now() - escAt), 0.2);  // Esc is heard within a frame or a step
    ExpectShowClosed(machine());
  }
}

}  // namespace
