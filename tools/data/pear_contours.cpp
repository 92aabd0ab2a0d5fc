// data.003, picture 3: the greetings background. Its indices climb steadily outward from a
// pear's outline and around it in a double spiral, and its palette runs smoothly around all 256
// entries, so the scene's colour shift (even columns -15 a frame) sends rings of colour
// streaming out of the pear. Entry 255 is black already, as the scene forces it.

#include <array>
#include <cmath>
#include <numbers>

#include "tools/data/fruit.h"
#include "tools/data/recipes.h"

namespace {
constexpr double PixelsPerUnit = 62;
constexpr double IndicesPerUnit = 640;  // one ring of the palette every 0.4 units
constexpr int SpiralArms = 0;

struct Key {
  int index;
  std::array<double, 3> level;
};

// Dark at both ends of the cycle; the greetings' glyph colours 47..75 are the brightest.
constexpr std::array<Key, 11> PaletteKeys{{
    {0, {0, 0, 0}},
    {20, {12, 2, 22}},
    {40, {38, 22, 52}},
    {61, {63, 60, 52}},
    {78, {63, 50, 22}},
    {100, {60, 26, 6}},
    {140, {46, 6, 26}},
    {180, {16, 6, 46}},
    {215, {2, 22, 44}},
    {240, {0, 6, 16}},
    {256, {0, 0, 0}},
}};

std::array<std::uint8_t, 768> CyclingPalette() {
  std::array<std::uint8_t, 768> palette{};
  for (int i = 0; i < 256; ++i) {
    std::size_t k = 0;
    while (PaletteKeys[k + 1].index <= i) ++k;
    const Key& a = PaletteKeys[k];
    const Key& b = PaletteKeys[k + 1];
    const double t = SmoothStep(a.index, b.index, i);
    for (int c = 0; c < 3; ++c) {
      palette[i * 3 + c] = static_cast<std::uint8_t>(std::lround(Mix(a.level[c], b.level[c], t)));
    }
  }
  return palette;
}

double Field(int x, int y) {
  const double u = (x + 0.5 - 160) / PixelsPerUnit;
  const double v = (100 - y - 0.5) * 1.2 / PixelsPerUnit + 0.05;
  const double outline = Pear({u, v, 0}).distance;
  const double around = std::atan2(v, u) / (2 * std::numbers::pi) * 256 * SpiralArms;
  return outline * IndicesPerUnit + around;
}
}  // namespace

Picture PearContours() {
  Picture picture;
  picture.palette = CyclingPalette();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const long value = std::lround(Field(x, y));
      picture.pixels[y * 320 + x] = static_cast<std::uint8_t>(((value % 256) + 256) % 256);
    }
  }
  return picture;
}
