#pragma once
// The text art of the 8x8 font (gfx/font8x8.txt) read into its table.
//
// The art is 256 blocks in code page 437 order. A block is a header line, "0x" with the
// code in two hex digits, one space and the character the code stands for (or a name
// in parentheses for the blank characters 0x00, 0x20 and 0xFF), then 8 rows of 8
// characters, '#' for ink and '.' for none, leftmost pixel first. Between blocks,
// empty lines and lines starting with ';' are ignored.

#include <string>
#include <string_view>

#include "gfx/font8x8.h"

namespace font_art {

struct ParseResult {
  FontTable table{};
  int errorLine = 0;  // 1-based line of the first fault; 0 when the art is sound
  std::string error;  // empty when the art is sound
};

ParseResult Parse(std::string_view art);

}  // namespace font_art
