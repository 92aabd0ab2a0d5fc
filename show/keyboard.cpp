/*
 * Keeps KeyState up to date from the scan codes passed to the platform's keyboard hook, and ends
 * the show when Esc is down. CheckEsc pumps the platform's events before reading Esc, so key
 * changes that arrived since the last check are in KeyState.
 */
#include "show/keyboard.h"

#include "gfx/buffers.h"
#include "platform/music_kit.h"
#include "platform/platform.h"
#include "platform/program_exit.h"
#include "show/music_sync.h"

std::array<std::uint8_t, 128> KeyState{};

void KeyboardHandler(std::uint8_t scanCode) {
  if (scanCode < 0x80) {
    KeyState[scanCode] = 1;
  } else {
    // A release code is the press code plus 0x80, so 0x81 clears the Esc entry. Every code from
    // 0x80 to 0xFF lands within the 128 entries.
    KeyState[scanCode - 0x80] = 0;
  }
}

void InstallKeyboardHandler() {
  Machine().InstallKeyboardHandler(&KeyboardHandler);
}
void RestoreKeyboardHandler() {
  Machine().RestoreKeyboardHandler();
}

void CheckEsc() {
  Machine().PumpEvents();
  if (KeyState[EscScanCode] != 0) AbortShow();
}

void AbortShow() {
  // Music and screen are put back first, so the parting message appears in text mode.
  StopMusic();
  SetTextMode();
  Machine().WriteConsole("Mixi? Oi, mixi? Mixi kezkeydid?\n");
  Machine().Music().MusicClose();
  ReleaseBuffers();
  RestoreKeyboardHandler();
  ExitProgram(0);
}
