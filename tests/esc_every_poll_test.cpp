// Esc at the n-th poll point of the whole show, for n spread over every scene: each run
// leaves with the farewell line and exit code 0 at that very poll, with nothing left open.
// DEMO_ESC_POLL_STRIDE=k takes every k-th poll point; 1 takes them all (a long run).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "show/show.h"
#include "tests/support/show_data_machine.h"

namespace {

constexpr long SampledRuns = 40;

struct ScenePolls {
  std::string name;
  long first = 0, last = 0;  // poll points counted from 1; last < first: the scene has none
};

long StrideFromEnvironment(long polls) {
  if (const char* stride = std::getenv("DEMO_ESC_POLL_STRIDE")) {
    return std::max(1L, std::atol(stride));
  }
  return std::max(1L, polls / SampledRuns);
}

class EscEveryPollTest : public ShowDataMachine {
 protected:
  // One whole run: the poll points of each scene.
  std::vector<ScenePolls> PollsOfEachScene() {
    std::vector<ScenePolls> scenes;
    Install();
    machine().OnScene([&](const char* name, Ticks) {
      if (!scenes.empty()) scenes.back().last = machine().PollPoints();
      if (name != nullptr) scenes.push_back({name, machine().PollPoints() + 1});
    });
    EXPECT_EQ(RunShow(), 0);
    return scenes;
  }

  // The scene that was playing when the run ended.
  std::string EscAt(long poll) {
    std::string playing;
    Install({.escAtPoll = poll});
    machine().OnScene([&](const char* name, Ticks) { playing = name != nullptr ? name : ""; });
    EXPECT_EQ(RunShow(), 0);
    EXPECT_EQ(machine().Console(), std::string(LoadingLine) + FarewellLine);
    EXPECT_EQ(machine().PollPoints(), poll) << "Esc was not heard at the poll it went down";
    ExpectShowClosed(machine());
    return playing;
  }
};

TEST_F(EscEveryPollTest, EscAtAnyPollPointLeavesAtOnceWithTheFarewell) {
  const std::vector<ScenePolls> scenes = PollsOfEachScene();
  ASSERT_EQ(scenes.size(), 12u);
  const long polls = machine().PollPoints();
  const long stride = StrideFromEnvironment(polls);

  // The stride, and the first and last poll of every scene, whatever the stride.
  std::set<long> chosen;
  for (long n = 1; n <= polls; n += stride) chosen.insert(n);
  for (const ScenePolls& scene : scenes) {
    if (scene.last < scene.first) continue;
    chosen.insert(scene.first);
    chosen.insert(scene.last);
  }
  std::cout << "Esc at " << chosen.size() << " of " << polls << " poll points\n";

  int runsSinceFault = 0;
  for (long n : chosen) {
    SCOPED_TRACE("Esc at poll point " + std::to_string(n));
    const ScenePolls* expected = nullptr;
    for (const ScenePolls& scene : scenes) {
      if (n >= scene.first && n <= scene.last) expected = &scene;
    }
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(EscAt(n), expected->name);
    if (HasFailure() && ++runsSinceFault == 5)
      break;  // five runs past the first fault show its pattern
  }
}

}  // namespace
