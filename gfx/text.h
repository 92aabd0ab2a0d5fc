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

// A text of a scene's table with the column it is drawn at.
struct PlacedText {
  std::int16_t x;
  Text text;
};
