#pragma once
// Palettes of 256 entries of red, green and blue DAC levels (0-63), and the fades.

#include <array>
#include <cstdint>

using Palette = std::array<std::uint8_t, 768>;

extern Palette CurrentPalette;
extern Palette TargetPalette;
extern Palette SparePalette1, SparePalette2, SparePalette3;

inline constexpr int FadeSteps = 63;

// Only the low 8 bits of each argument count; the DAC keeps 6 bits of each component.
void SetPaletteEntry(int index, int red, int green, int blue);
void ShowPalette(const Palette& palette);  // all 256 DAC entries, entry 0 first
void ShowTargetPalette();
// The runtime's millisecond delay, which the fade steps use too.
void Delay(std::uint16_t milliseconds);
void FadeUp(std::uint16_t stepMilliseconds);
void FadeDown(std::uint16_t stepMilliseconds);
void FadeOut(std::uint16_t stepMilliseconds);
// The whole DAC in one colour (the white flashes).
void SetAllPaletteEntries(int red, int green, int blue);
