/*
 * Writes indexed, RGB and RGBA images as 8-bit PNG files and reads palette PNGs back as indices
 * and palette, all through libpng. Each entry point opens the file through File, which closes it
 * on every return, builds a libpng struct and info pair, and sets a setjmp point that libpng's
 * errors jump back to, where the pair is destroyed and a message is returned. Results are error
 * strings, empty on success, so no libpng error leaves this file as a jump.
 */
#include "tools/png/png_io.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace png_io {
namespace {

// The widest and highest image ReadIndexed accepts; png_set_user_limits makes libpng treat a
// larger header as an error.
constexpr png_uint_32 MaxReadSide = 8192;

// libpng's own messages go into the result, not to standard error.
void KeepMessage(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  // An error function must not return to libpng: the jump lands at ReadIndexed's setjmp, with the
  // message already stored in its problem string.
  png_longjmp(png, 1);
}
void IgnoreWarning(png_structp, png_const_charp) {}

// Owns the FILE so that every early return closes it; f is null when fopen failed, and callers
// test it first.
struct File {
  std::FILE* f;
  explicit File(const std::string& path, const char* mode) : f(std::fopen(path.c_str(), mode)) {}
  ~File() {
    if (f) std::fclose(f);
  }
};

// libpng reports errors through longjmp; every png_* call below sits inside one setjmp.
std::string Write(const std::string& path, int width, int height, int colourType,
                  const std::vector<std::array<std::uint8_t, 3>>* palette,
                  const std::uint8_t* pixels, int bytesPerPixel, bool interlaced) {
  File file(path, "wb");
  if (!file.f) return "cannot write " + path;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return "out of memory";
  }
  // No error function is given here, so libpng's default prints its message and jumps back, and
  // only the path is returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "cannot write " + path;
  }
  png_init_io(png, file.f);
  // Every image is written with 8 bits per sample; colourType alone picks palette, RGB or RGBA.
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> colours;
  if (palette) {
    for (const auto& c : *palette) colours.push_back({c[0], c[1], c[2]});
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  }
  png_write_info(png, info);
  // Each pass of an interlaced image takes the whole image and keeps its own pixels.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < height; ++y) {
      // The row offset is computed in size_t so that row times width times bytes per pixel cannot
      // overflow int.
      png_write_row(png, pixels + static_cast<std::size_t>(y) * width * bytesPerPixel);
    }
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // A small picture may wait whole in the file's buffer: a full disk shows at its close.
  if (std::fclose(std::exchange(file.f, nullptr)) != 0) {
    return "cannot write " + path + ": " + std::strerror(errno);
  }
  return {};
}

}  // namespace

std::string WriteIndexed(const std::string& path, const IndexedImage& image) {
  // PNG's palette chunk holds 1 to 256 entries, so this is checked before libpng sees the palette.
  if (image.palette.empty() || image.palette.size() > 256)
    return "a palette needs 1 to 256 entries";
  return Write(path, image.width, image.height, PNG_COLOR_TYPE_PALETTE, &image.palette,
               image.pixels.data(), 1, image.interlaced);
}

std::string WriteRgb(const std::string& path, const RgbImage& image) {
  return Write(path, image.width, image.height, PNG_COLOR_TYPE_RGB, nullptr, image.pixels.data(), 3,
               false);
}

std::string WriteRgba(const std::string& path, const RgbaImage& image) {
  return Write(path, image.width, image.height, PNG_COLOR_TYPE_RGB_ALPHA, nullptr,
               image.pixels.data(), 4, false);
}

std::string ReadIndexed(const std::string& path, IndexedImage& image) {
  File file(path, "rb");
  if (!file.f) return "cannot open " + path;
  std::string problem;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &problem, KeepMessage, IgnoreWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return "out of memory";
  }
  std::vector<png_bytep> rows;  // before setjmp: a jump back must find it whole
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return path + " is not a readable PNG (" + problem + ")";
  }
  // A damaged or hostile header must not ask for gigabytes of pixels.
  png_set_user_limits(png, MaxReadSide, MaxReadSide);
  png_init_io(png, file.f);
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
    png_destroy_read_struct(&png, &info, nullptr);
    return path + " is not an indexed (palette) PNG";
  }
  // Packing spreads 1-, 2- and 4-bit indices to one byte each, so every row comes out exactly
  // width bytes long.
  if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
  // Taken before interlace handling is set, and kept so that WriteIndexed can store the image the
  // same way.
  image.interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
  png_set_interlace_handling(png);
  // Applies the packing and interlace settings before the size and rows are taken from info.
  png_read_update_info(png, info);
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &colours, &count);
  image.palette.clear();
  for (int i = 0; i < count; ++i)
    image.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  for (int y = 0; y < image.height; ++y) {
    // Each row pointer points into image.pixels, so libpng writes the indices straight into the
    // result.
    rows.push_back(image.pixels.data() + static_cast<std::size_t>(y) * image.width);
  }
  // The whole image at once, so that interlaced files come out whole too.
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return {};
}

}  // namespace png_io
