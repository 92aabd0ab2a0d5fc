#include "gfx/text.h"

#include <array>

#include "gfx/captions.h"

const FontTable* RomFont = nullptr;

namespace {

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
  ForEachInkPixel(x, y, text, [&](const InkPixel& ink) {
    DrawBlock(buffer, writable, ink.position, ink.colour);
  });
  NoteText(buffer, x, y, text);
}
