#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The whole show on its own data files, as the build writes them.
class WholeShowTest : public ShowDataMachine {
 protected:
  int Run(VirtualOptions options, std::vector<Played>& played) {
    Install(options);
    machine().OnScene([&](const char* name, Ticks at) {
      if (name != nullptr) played.push_back({name, at});
    });
    return RunShow();
  }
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
