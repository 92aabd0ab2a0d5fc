/*
 * Tests how RunShow starts and exits. Each failing start prints its own console line, returns its
 * own exit code and leaves the machine closed. A clean start hands the first scene the buffers,
 * palettes, graphics mode and flags it expects.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "fx/tables.h"
#include "gfx/buffers.h"
#include "gfx/palette.h"
#include "show/keyboard.h"
#include "show/scene_state.h"
#include "show/show.h"
#include "tests/support/show_data_machine.h"
#include "tests/support/test_machine.h"
#include "tests/support/test_songs.h"

namespace {

class ShowExitTest : public TestMachine {};

TEST_F(ShowExitTest, EveryWayOutGivesItsLineAndCodeAndClosesEverything) {
  struct Case {
    const char* name;
    bool writeModule;
    std::optional<int> failAllocation;
    int code;
    std::string console;
  };
  const Case cases[] = {
      {"missing pictures after the titles", true, std::nullopt, 2,
       std::string(LoadingLine) + "Runtime error 2: data.000: No such file or directory\n"},
      {"missing module", false, std::nullopt, 1,
       std::string(LoadingLine) + "MIDAS Error: File does not exist\n"},
      {"first buffer refused", true, 0, 203,
       std::string(LoadingLine) + "Runtime error 203: heap overflow\n"},
      {"last buffer refused", true, 5, 203,
       std::string(LoadingLine) + "Runtime error 203: heap overflow\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // data.002 is removed before every case, so a case that writes no module fails on it with code
    // 1.
    std::filesystem::remove(dataDirectory() / "data.002");
    if (c.writeModule) WriteSong(test_songs::Silent({0}));
    Install({.failAllocation = c.failAllocation});
    EXPECT_EQ(RunShow(), c.code);
    EXPECT_EQ(machine().Console(), c.console);
    ExpectShowClosed(machine());
  }
}

TEST_F(ShowExitTest, StartUpLeavesTheStateTheFirstSceneExpects) {
  WriteSong(test_songs::Silent({0}));
  bool checked = false;
  // Runs at the first scene only: it checks the start-up state, then ExitProgram(0) stops the show
  // so RunShow returns 0.
  machine().OnScene([&](const char* name, Ticks) {
    if (checked) return;
    checked = true;
    EXPECT_STREQ(name, "PlayOpeningTitles");
    EXPECT_TRUE(std::all_of(Buffer0, Buffer0 + BlockSize, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(Buffer4[4660], 38);  // the texture, row 18 column 52
    EXPECT_EQ(CurrentPalette, Palette{});
    EXPECT_EQ(TargetPalette, TitleRamp);
    EXPECT_EQ(machine().Dac(), Palette{});
    EXPECT_TRUE(machine().GraphicsMode());
    EXPECT_FALSE(LeaveFlag);
    EXPECT_EQ(FlashCounter, 3);
    ExitProgram(0);
  });
  EXPECT_EQ(RunShow(), 0);
  EXPECT_TRUE(checked);
  // A clean start allocates exactly six blocks.
  EXPECT_EQ(machine().BlocksAllocated(), 6);
  ExpectShowClosed(machine());
}

}  // namespace
