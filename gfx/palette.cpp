/*
 * Holds the shared palettes and drives the DAC, with every write going through SetPaletteEntry.
 * The fades move CurrentPalette toward a goal by one level per component each step. After each
 * step they show the palette and wait.
 */
#include "gfx/palette.h"

#include "platform/platform.h"
#include "show/keyboard.h"

Palette CurrentPalette{};
Palette TargetPalette{};
Palette SparePalette1{}, SparePalette2{}, SparePalette3{};

namespace {

std::uint8_t Low8(int value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}

template <typename StepRule>
void Fade(std::uint16_t stepMilliseconds, StepRule rule) {
  // Sixty-three steps of one level span the 0-63 DAC range, so any in-range component reaches its
  // goal by the last step, e.g. 0 rises to 63 in exactly 63 steps.
  for (int step = 1; step <= FadeSteps; ++step) {
    CheckEsc();
    for (int i = 0; i < 768; ++i) rule(CurrentPalette[i], TargetPalette[i]);
    ShowPalette(CurrentPalette);
    Delay(stepMilliseconds);
  }
}

}  // namespace

void SetPaletteEntry(int index, int red, int green, int blue) {
  constexpr std::uint8_t dacBits = 0x3F;
  // Red 65 becomes level 1: the low 8 bits keep 65, and the mask keeps only its low 6 bits.
  Machine().SetDacEntry(Low8(index), Low8(red) & dacBits, Low8(green) & dacBits,
                        Low8(blue) & dacBits);
}

void ShowPalette(const Palette& palette) {
  for (int e = 0; e < 256; ++e) {
    SetPaletteEntry(e, palette[3 * e], palette[3 * e + 1], palette[3 * e + 2]);
  }
}

void ShowTargetPalette() {
  ShowPalette(TargetPalette);
}

void Delay(std::uint16_t milliseconds) {
  Machine().Delay(milliseconds);
}

void FadeUp(std::uint16_t stepMilliseconds) {
  Fade(stepMilliseconds, [](std::uint8_t& c, std::uint8_t goal) {
    if (c < goal) ++c;
  });
}

void FadeDown(std::uint16_t stepMilliseconds) {
  Fade(stepMilliseconds, [](std::uint8_t& c, std::uint8_t goal) {
    if (c > goal) --c;
  });
}

void FadeOut(std::uint16_t stepMilliseconds) {
  Fade(stepMilliseconds, [](std::uint8_t& c, std::uint8_t) {
    // This ignores TargetPalette and darkens every component toward black.
    if (c > 0) --c;
  });
}

void SetAllPaletteEntries(int red, int green, int blue) {
  for (int e = 0; e < 256; ++e) SetPaletteEntry(e, red, green, blue);
}
