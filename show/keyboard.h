#pragma once
// The keys held down, fed by scan codes, and the Esc way out.

#include <array>
#include <cstdint>

extern std::array<std::uint8_t, 128> KeyState;

inline constexpr std::uint8_t EscScanCode = 1;

// One set-1 scan code: below 0x80 a key going down, otherwise the key coming up.
void KeyboardHandler(std::uint8_t scanCode);
void InstallKeyboardHandler();
void RestoreKeyboardHandler();

// Ends the show through AbortShow when Esc is down.
void CheckEsc();
[[noreturn]] void AbortShow();
