#include "show/keyboard.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyboardHandlerTest, ScanCodesSetAndClearTheirEntries) {
  struct Case {
    std::uint8_t code;
    std::uint8_t entry;
    std::uint8_t value;
  };
  const Case sequence[] = {
      {0x01, 0x01, 1},                   // Esc down
      {0x01, 0x01, 1},                   // keyboard repeat keeps it down
      {0x1E, 0x1E, 1},                   // another key
      {0x9E, 0x1E, 0},                   // its release
      {0xE0, 0x60, 0},                   // extended prefix acts as a key-up code
      {0xE1, 0x61, 0}, {0x81, 0x01, 0},  // Esc up
  };
  KeyState.fill(0);
  KeyState[0x60] = KeyState[0x61] = 1;
  for (const Case& c : sequence) {
    KeyboardHandler(c.code);
    EXPECT_EQ(KeyState[c.entry], c.value) << "after code " << int{c.code};
  }
  KeyState.fill(0);
}

}  // namespace
