#include "gfx/text.h"

#include <array>

const FontTable* RomFont = nullptr;

namespace {

constexpr int GlyphRows = 8;
constexpr int GlyphColumns = 8;
constexpr int Advance = 14;
constexpr int FirstColour = 47;
constexpr int ColourStep = 4;

// One font pixel is a 2x2 block: p, p + 1 and the two below them.
void DrawBlock(Buffer buffer, int writable, std::uint16_t p, std::uint8_t colour) {
  constexpr std::array<int, 4> Offsets = {0, 1, FrameWidth, FrameWidth + 1};
  for (int offset : Offsets) {
    const auto position = static_cast<std::uint16_t>(p + offset);
    if (position < writable) buffer[position] = colour;
  }
}

}  // namespace

void GetRomFont() {
  RomFont = &Font8x8;
}

void DrawText(std::int16_t x, std::int16_t y, const Text& text, Buffer buffer) {
  const int writable = WritableLength(buffer);
  for (int q = 1; q <= text.Length(); ++q) {
    const std::uint8_t* glyph = &(*RomFont)[GlyphRows * text[q]];
    for (int r = 0; r < GlyphRows; ++r) {
      const auto colour = static_cast<std::uint8_t>(FirstColour + ColourStep * r);
      for (int s = 0; s < GlyphColumns; ++s) {
        if ((glyph[r] >> (7 - s) & 1) == 0) continue;
        DrawBlock(buffer, writable,
                  static_cast<std::uint16_t>((y + 2 * r) * FrameWidth + x + Advance * q + 2 * s),
                  colour);
      }
    }
  }
}
