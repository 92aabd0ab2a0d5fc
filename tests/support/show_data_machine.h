#pragma once
// A test machine holding the show's own data files as the build writes them, and what
// every way out of the show must leave behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "gfx/buffers.h"
#include "picture/picture_file.h"
#include "tests/support/test_machine.h"

inline constexpr const char* ShowDataFiles[] = {"data.000", "data.001", "data.002", "data.003"};

// Text mode, the music kit closed with no module, the keyboard handler gone, every buffer
// and picture file released.
inline void ExpectShowClosed(VirtualPlatform& machine) {
  EXPECT_FALSE(machine.GraphicsMode());
  EXPECT_FALSE(machine.Music().Initialised());
  EXPECT_FALSE(machine.Music().ModuleLoaded());
  EXPECT_FALSE(machine.KeyboardHandlerInstalled());
  for (Buffer buffer : {Buffer0, Buffer1, Buffer2, Buffer3, Buffer4, Buffer5}) {
    EXPECT_EQ(buffer, nullptr);
  }
  EXPECT_EQ(machine.BlocksHeld(), 0);
  EXPECT_TRUE(std::all_of(PictureSlots.begin(), PictureSlots.end(), [](const PictureSlot& slot) {
    return slot.file == nullptr;
  })) << "a picture file is still open";
}

class ShowDataMachine : public TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    for (const char* name : ShowDataFiles) {
      std::filesystem::copy_file(std::filesystem::path(SHOW_DATA_DIR) / name,
                                 dataDirectory() / name);
    }
  }
  void TearDown() override {
    CloseAllPictureFiles();
    TestMachine::TearDown();
  }
};
