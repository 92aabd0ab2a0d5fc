#pragma once
// The text renderer: 8x8 glyphs doubled to 16x16 pixels, 14 pixels apart, each glyph row
// in its own colour of a fixed vertical gradient.

#include <cstdint>

#include "gfx/buffers.h"
#include "gfx/cp437.h"
#include "gfx/font8x8.h"

// The character set DrawText uses; set by GetRomFont.
extern const FontTable* RomFont;

// Start-up: there is no video BIOS to ask, so the font supplied with the show serves.
void GetRomFont();

// Character q (from 1) covers columns x + 14q to x + 14q + 15 and rows y to y + 15;
// glyph row r is drawn in colour 47 + 4r, clear bits write nothing. Positions wrap at
// 65536, and those past what the buffer may be written at are skipped.
void DrawText(std::int16_t x, std::int16_t y, const Text& text, Buffer buffer);

inline constexpr int GlyphRows = 8;
inline constexpr int GlyphColumns = 8;
inline constexpr int TextAdvance = 14;
inline constexpr int TextFirstColour = 47;
inline constexpr int TextColourStep = 4;

// One font pixel of a text, a 2x2 block of the frame: its top-left position (wrapped at
// 65536), and the column and row it would have without wrapping.
struct InkPixel {
  std::uint16_t position;
  int column, row;
  std::uint8_t colour;
};

// Every ink pixel of the text drawn at x, y, in the order DrawText draws them.
template <typename F>
void ForEachInkPixel(std::int16_t x, std::int16_t y, const Text& text, F pixel) {
  for (int q = 1; q <= text.Length(); ++q) {
    const std::uint8_t* glyph = &(*RomFont)[GlyphRows * text[q]];
    for (int r = 0; r < GlyphRows; ++r) {
      const auto colour = static_cast<std::uint8_t>(TextFirstColour + TextColourStep * r);
      for (int s = 0; s < GlyphColumns; ++s) {
        if ((glyph[r] >> (7 - s) & 1) == 0) continue;
        const int column = x + TextAdvance * q + 2 * s, row = y + 2 * r;
        pixel(InkPixel{static_cast<std::uint16_t>(row * FrameWidth + column), column, row, colour});
      }
    }
  }
}

// A text of a scene's table with the column it is drawn at.
struct PlacedText {
  std::int16_t x;
  Text text;
};
