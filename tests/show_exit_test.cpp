#include <gtest/gtest.h>

#include "gfx/buffers.h"
#include "show/keyboard.h"
#include "show/show.h"
#include "tests/support/test_machine.h"
#include "tests/support/test_songs.h"

namespace {

constexpr const char* LoadingLine = "Lataa... Laskee... Tutkii... Purkaa... Odota.";

class ShowExitTest : public TestMachine {
 protected:
  void ExpectAllClosed() {
    EXPECT_FALSE(machine().GraphicsMode());
    EXPECT_FALSE(machine().Music().Initialised());
    EXPECT_FALSE(machine().KeyboardHandlerInstalled());
    EXPECT_EQ(Buffer0, nullptr);
    EXPECT_EQ(Buffer5, nullptr);
  }
};

TEST_F(ShowExitTest, EveryWayOutGivesItsLineAndCodeAndClosesEverything) {
  struct Case {
    const char* name;
    bool writeModule;
    std::optional<int> failAllocation;
    int code;
    std::string console;
  };
  const Case cases[] = {
      {"natural end", true, std::nullopt, 0, LoadingLine},
      {"missing module", false, std::nullopt, 1,
       std::string(LoadingLine) + "MIDAS Error: File does not exist\n"},
      {"first buffer refused", true, 0, 203,
       std::string(LoadingLine) + "Runtime error 203: heap overflow\n"},
      {"last buffer refused", true, 5, 203,
       std::string(LoadingLine) + "Runtime error 203: heap overflow\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dataDirectory() / "data.002");
    if (c.writeModule) WriteSong(test_songs::Silent({0}));
    Install({.failAllocation = c.failAllocation});
    EXPECT_EQ(RunShow(), c.code);
    EXPECT_EQ(machine().Console(), c.console);
    ExpectAllClosed();
  }
}

TEST_F(ShowExitTest, StartUpLeavesTheStateTheFirstSceneExpects) {
  WriteSong(test_songs::Silent({0}));
  Buffer firstFrame = nullptr;
  machine().OnScene([&](const char*, Ticks) { firstFrame = Buffer0; });
  EXPECT_EQ(RunShow(), 0);
  EXPECT_EQ(machine().BlocksAllocated(), 6);
}

}  // namespace
