#pragma once
// PNG files through libpng: 8-bit indexed images with their palette, and RGB and RGBA images.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace png_io {

struct IndexedImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;                  // width * height palette indices
  std::vector<std::array<std::uint8_t, 3>> palette;  // 8-bit red, green, blue per entry
  bool interlaced = false;                           // stored in the seven Adam7 passes
};

struct RgbImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 3
};

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4, alpha not premultiplied
};

// Return an error message, empty on success.
std::string WriteIndexed(const std::string& path, const IndexedImage& image);
std::string WriteRgb(const std::string& path, const RgbImage& image);
std::string WriteRgba(const std::string& path, const RgbaImage& image);
// Reads an 8-bit (or smaller) palette PNG, interlaced or not, as it is stored: indices
// and palette. Images over 8192 pixels wide or high are refused.
std::string ReadIndexed(const std::string& path, IndexedImage& image);

}  // namespace png_io
