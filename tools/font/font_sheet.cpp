// demo-font-sheet: pictures of the font for a person to look at, in the greens of the
// title cards, and labels in it.
//   demo-font-sheet SHEET.png                   all 256 glyphs, 16 by 16, doubled
//   demo-font-sheet FRAME.png X Y TEXT [...]    texts drawn by DrawText into a frame
//   demo-font-sheet --label LABEL.png WIDTH TEXT [...]
//                                               lines of text, centred, each pixel 3x3

#include <array>
#include <charconv>
#include <iostream>
#include <optional>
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

// A label's lines: light on the grey of the scene sheet, the glyphs trebled so that they
// stay readable where the sheet is shown small.
constexpr int LabelScale = 3;
constexpr int LabelGlyph = 8 * LabelScale;
constexpr int LabelLineGap = 2 * LabelScale;
const std::vector<std::array<std::uint8_t, 3>> LabelPalette = {{0x50, 0x50, 0x50},
                                                               {0xe8, 0xe8, 0xe8}};

void DrawLabelLine(const Text& text, int top, png_io::IndexedImage& image) {
  const int left = (image.width - text.Length() * LabelGlyph) / 2;
  for (int q = 1; q <= text.Length(); ++q) {
    for (int y = 0; y < LabelGlyph; ++y) {
      const std::uint8_t row = (*RomFont)[8 * text[q] + y / LabelScale];
      for (int x = 0; x < LabelGlyph; ++x) {
        const int column = left + (q - 1) * LabelGlyph + x;
        if ((row >> (7 - x / LabelScale) & 1) != 0 && column >= 0 && column < image.width) {
          image.pixels[(top + y) * image.width + column] = 1;
        }
      }
    }
  }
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

// The lines of the arguments, one under the other; an error message, empty on success.
std::string Label(const std::string& width, char** lines, int count, png_io::IndexedImage& image) {
  int columns = 0;
  if (!ParseNumber(width, columns) || columns < LabelGlyph) return "not a label width: " + width;
  image = {columns, LabelLineGap + count * (LabelGlyph + LabelLineGap), std::vector<std::uint8_t>(),
           LabelPalette};
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  for (int i = 0; i < count; ++i) {
    const std::optional<Text> text = Text::FromUtf8(lines[i]);
    if (!text) return std::string("not a code page 437 text of 255 characters: ") + lines[i];
    DrawLabelLine(*text, LabelLineGap + i * (LabelGlyph + LabelLineGap), image);
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  const bool label = argc >= 2 && std::string(argv[1]) == "--label";
  if (label ? argc < 5 : argc < 2 || (argc - 2) % 3 != 0) {
    std::cerr << "usage: demo-font-sheet SHEET.png\n"
                 "       demo-font-sheet FRAME.png X Y TEXT [X Y TEXT ...]\n"
                 "       demo-font-sheet --label LABEL.png WIDTH TEXT [TEXT ...]\n";
    return 2;
  }
  GetRomFont();
  const std::string path = argv[label ? 2 : 1];
  png_io::IndexedImage image;
  std::string error;
  if (label) {
    error = Label(argv[3], argv + 4, argc - 4, image);
  } else if (argc == 2) {
    image = Sheet();
  } else {
    error = Frame(argv + 2, argc - 2, image);
  }
  if (!error.empty()) {
    std::cerr << "demo-font-sheet: " << error << "\n";
    return 2;
  }
  if (const std::string failed = png_io::WriteIndexed(path, image); !failed.empty()) {
    std::cerr << "demo-font-sheet: " << failed << "\n";
    return 1;
  }
  return 0;
}
