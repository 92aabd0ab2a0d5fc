/*
 * Lays every picture of a file side by side on a grey PNG sheet, four to a row. WriteContactSheet
 * sizes the sheet from the picture count, and PlaceCell copies each 320×200 indexed picture into
 * its 320×240 cell, turning indices into colours through Colour and the six-bit palette levels.
 */
#include "tools/data/contact_sheet.h"

#include <algorithm>

#include "tools/png/png_io.h"

namespace {
constexpr int CellWidth = 320, CellHeight = 240, Gap = 4, Columns = 4;

std::array<std::uint8_t, 3> Colour(const Palette& levels, int index) {
  std::array<std::uint8_t, 3> rgb{};
  for (int c = 0; c < 3; ++c)
    rgb[c] = static_cast<std::uint8_t>((levels[index * 3 + c] * 255 + 31) / 63);
  return rgb;
}

void PlaceCell(png_io::RgbImage& sheet, int left, int top, const Picture& picture,
               const Palette& shownWithout) {
  const Palette& levels = picture.palette ? *picture.palette : shownWithout;
  for (int y = 0; y < CellHeight; ++y) {
    // Stretches 200 rows over 240 by repeating some of them: y = 239 reads row 199.
    const int row = y * 200 / CellHeight;
    for (int x = 0; x < CellWidth; ++x) {
      const auto rgb = Colour(levels, picture.pixels[row * 320 + x]);
      std::copy(rgb.begin(), rgb.end(),
                sheet.pixels.begin() + ((top + y) * sheet.width + left + x) * 3);
    }
  }
}
}  // namespace

std::string WriteContactSheet(const std::string& path, const PictureFile& file) {
  const std::vector<Picture>& pictures = file.pictures;
  const int count = static_cast<int>(pictures.size());
  const int columns = std::min(count, Columns);
  // Five pictures give 4 columns and 2 rows, a sheet of 1300 × 492; no pictures leave only a 4 × 4
  // grey square.
  const int rows = (count + Columns - 1) / Columns;
  png_io::RgbImage sheet;
  sheet.width = columns * (CellWidth + Gap) + Gap;
  sheet.height = rows * (CellHeight + Gap) + Gap;
  // Every byte starts at 96, so the gaps around the cells stay grey.
  sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * sheet.height * 3, 96);
  for (int i = 0; i < count; ++i) {
    PlaceCell(sheet, Gap + (i % Columns) * (CellWidth + Gap),
              Gap + (i / Columns) * (CellHeight + Gap), pictures[i], file.shownWithout);
  }
  return png_io::WriteRgb(path, sheet);
}
