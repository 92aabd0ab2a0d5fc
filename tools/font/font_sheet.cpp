// demo-font-sheet: pictures of the font for a person to look at, in the greens of the
// title cards.
//   demo-font-sheet SHEET.png                   all 256 glyphs, 16 by 16, doubled
//   demo-font-sheet FRAME.png X Y TEXT [...]    texts drawn by DrawText into a frame

#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include "gfx/text.h"
#include "tools/png/png_io.h"

namespace {

constexpr int Cell = 16;  // a doubled glyph
constexpr int Gutter = 2;
constexpr int SheetSize = 16 * (Cell + Gutter) + Gutter;
constexpr std::uint8_t GutterColour = 255;

// Entries 0-127 as the title ramp shows them: green at half the index, in 8-bit levels.
std::vector<std::array<std::uint8_t, 3>> TitleGreens() {
  std::vector<std::array<std::uint8_t, 3>> palette(256, {0, 0, 0});
  for (int i = 0; i < 128; ++i) palette[i][1] = static_cast<std::uint8_t>((i / 2) * 255 / 63);
  palette[GutterColour] = {40, 40, 60};
  return palette;
}

png_io::IndexedImage Sheet() {
  png_io::IndexedImage image{SheetSize, SheetSize,
                             std::vector<std::uint8_t>(SheetSize * SheetSize, GutterColour),
                             TitleGreens()};
  for (int code = 0; code < 256; ++code) {
    const int left = Gutter + (code % 16) * (Cell + Gutter);
    const int top = Gutter + (code / 16) * (Cell + Gutter);
    for (int y = 0; y < Cell; ++y) {
      const std::uint8_t row = (*RomFont)[8 * code + y / 2];
      for (int x = 0; x < Cell; ++x) {
        const bool ink = (row >> (7 - x / 2) & 1) != 0;
        image.pixels[(top + y) * SheetSize + left + x] = ink ? 47 + 4 * (y / 2) : 0;
      }
    }
  }
  return image;
}

bool ParseNumber(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  const auto [stop, fault] = std::from_chars(text.data(), end, value);
  return fault == std::errc() && stop == end && value >= -32768 && value <= 32767;
}

// The texts of the arguments, three at a time; an error message, empty on success.
std::string Frame(char** args, int count, png_io::IndexedImage& image) {
  std::vector<std::uint8_t> block(BlockSize, 0);
  for (int i = 0; i + 2 < count; i += 3) {
    int x = 0, y = 0;
    if (!ParseNumber(args[i], x) || !ParseNumber(args[i + 1], y)) {
      return std::string("not a 16-bit position: ") + args[i] + " " + args[i + 1];
    }
    const std::optional<Text> text = Text::FromUtf8(args[i + 2]);
    if (!text) return std::string("not a code page 437 text of 255 characters: ") + args[i + 2];
    DrawText(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), *text, block.data());
  }
  image = {FrameWidth, FrameHeight,
           std::vector<std::uint8_t>(block.begin(), block.begin() + FrameSize), TitleGreens()};
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || (argc - 2) % 3 != 0) {
    std::cerr << "usage: demo-font-sheet SHEET.png\n"
                 "       demo-font-sheet FRAME.png X Y TEXT [X Y TEXT ...]\n";
    return 2;
  }
  GetRomFont();
  png_io::IndexedImage image;
  if (argc == 2) {
    image = Sheet();
  } else if (const std::string error = Frame(argv + 2, argc - 2, image); !error.empty()) {
    std::cerr << "demo-font-sheet: " << error << "\n";
    return 2;
  }
  if (const std::string error = png_io::WriteIndexed(argv[1], image); !error.empty()) {
    std::cerr << "demo-font-sheet: " << error << "\n";
    return 1;
  }
  return 0;
}
