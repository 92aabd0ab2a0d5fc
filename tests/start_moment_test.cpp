// The show started at a moment of its own: caught up with unseen on the jumping clock,
// then live from there. From that moment on it must be the show played from its start,
// picture for picture and sample for sample; and the show played again after its end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "show/show.h"
#include "tests/support/show_data_machine.h"

namespace {

// What the viewer gets from a moment on: each picture with how long it stays, the sound.
struct Seen {
  struct Shown {
    Ticks from, to;
    std::size_t picture;
    bool operator==(const Shown&) const = default;
  };
  std::vector<Shown> shown;
  std::vector<std::int16_t> sound;
  std::uint64_t firstFrameHeard = 0;  // the song's frame heard when the first picture shows
  std::string console;
  int code = -1;
};

class StartMomentTest : public ShowDataMachine {
 protected:
  Seen Run(std::optional<Ticks> startAt) {
    Seen seen;
    VirtualPlatform& machine = Install({.startAt = startAt});
    machine.OnShown([&](Ticks from, Ticks to) {
      if (seen.shown.empty()) seen.firstFrameHeard = machine.Music().HeardFrame();
      const auto& screen = machine.ScreenFrame();
      const auto& dac = machine.Dac();
      const std::string_view bytes(reinterpret_cast<const char*>(screen.data()), 64000);
      const std::string_view levels(reinterpret_cast<const char*>(dac.data()), dac.size());
      seen.shown.push_back(
          {from, to,
           std::hash<std::string_view>{}(bytes)*31 + std::hash<std::string_view>{}(levels)});
    });
    machine.OnAudio([&](const std::int16_t* stereo, std::size_t frames) {
      seen.sound.insert(seen.sound.end(), stereo, stereo + 2 * frames);
    });
    seen.code = RunShow();
    seen.console = machine.Console();
    return seen;
  }

  // The pictures of the show from its start as they are seen from `moment` on.
  static std::vector<Seen::Shown> From(const Seen& whole, Ticks moment) {
    std::vector<Seen::Shown> part;
    for (Seen::Shown s : whole.shown) {
      if (s.to <= moment) continue;
      s.from = std::max(s.from, moment);
      part.push_back(s);
    }
    return part;
  }
};

TEST_F(StartMomentTest, FromAnyMomentTheShowIsTheOnePlayedFromItsStart) {
  const Seen whole = Run(std::nullopt);
  ASSERT_EQ(whole.code, 0);
  ASSERT_FALSE(whole.shown.empty());
  const Ticks end = whole.shown.back().to;
  struct Case {
    const char* name;
    double seconds;
  };
  const Case cases[] = {
      {"during start-up, before the music", 0.001},
      {"the opening titles' fade", 4.3},
      {"the word montage, a free-running animation", 12.345},
      {"on a refresh of the display", 150},
      {"a few seconds before the end", 190},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ticks moment = std::llround(c.seconds * TicksPerSecond);
    const Seen started = Run(moment);
    const std::vector<Seen::Shown> expected = From(whole, moment);
    EXPECT_EQ(started.code, 0);
    EXPECT_EQ(started.console, whole.console);
    ASSERT_FALSE(started.shown.empty());
    EXPECT_EQ(started.shown.front().from, moment) << "the first picture shows at the moment";
    EXPECT_TRUE(started.shown == expected) << "the pictures from the moment differ";
    // The sound from the frame heard at the moment on, as the show from its start played it.
    const std::size_t skipped = 2 * started.firstFrameHeard;
    ASSERT_LE(skipped, whole.sound.size());
    EXPECT_EQ(started.sound.size(), whole.sound.size() - skipped);
    EXPECT_TRUE(
        std::equal(started.sound.begin(), started.sound.end(), whole.sound.begin() + skipped))
        << "the sound from the moment differs";
  }
  SCOPED_TRACE("past the end: nothing is shown, the show ends as it does");
  const Seen late = Run(end + TicksPerSecond);
  EXPECT_EQ(late.code, 0);
  EXPECT_EQ(late.console, whole.console);
  EXPECT_TRUE(late.shown.empty());
  EXPECT_TRUE(late.sound.empty());
}

TEST_F(StartMomentTest, PlayedAgainAfterItsEndUntilEsc) {
  std::vector<std::string> scenes;
  std::vector<Ticks> ends;
  VirtualPlatform& machine = Install({.escAt = 300 * TicksPerSecond});
  machine.OnScene([&](const char* name, Ticks at) {
    if (name == nullptr) {
      ends.push_back(at);
    } else {
      scenes.push_back(name);
    }
  });
  EXPECT_EQ(RunShow(AfterTheEnd::PlayAgain), 0);
  ASSERT_EQ(ends.size(), 1u) << "one natural end before Esc at 300 s";
  EXPECT_EQ(machine.Console(), std::string(LoadingLine) + LoadingLine + FarewellLine);
  ASSERT_GT(scenes.size(), 12u);
  EXPECT_EQ(scenes[12], scenes[0]) << "the second show starts with the first scene";
  ExpectShowClosed(machine);
}

}  // namespace
