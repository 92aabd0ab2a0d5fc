#pragma once
// The show's own 8x8 font, 256 glyphs in code page 437 order: glyph k at bytes 8k to
// 8k + 7, one byte a row from the top, bit 7 the leftmost pixel, a set bit ink. The
// build makes it from the text art in gfx/font8x8.txt.

#include <array>
#include <cstdint>

using FontTable = std::array<std::uint8_t, 2048>;

extern const FontTable Font8x8;
