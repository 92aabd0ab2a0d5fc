#include "tools/render/screen_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/dac_colour.h"
#include "tools/png/png_io.h"
#include "tools/render/luma_fit.h"

namespace {

constexpr std::size_t ScreenBytes = ScreenWidth * ScreenHeight;

std::uint32_t Pack(std::uint8_t high, std::uint8_t middle, std::uint8_t low) {
  return std::uint32_t{high} << 16 | std::uint32_t{middle} << 8 | low;
}

std::uint8_t Channel(std::uint32_t packed, int shift) {
  return static_cast<std::uint8_t>(packed >> shift);
}

// The Cb sums of two packed pixels in the high half, the Cr sums in the low half.
std::uint32_t PairSums(std::uint32_t a, std::uint32_t b) {
  return (std::uint32_t{Channel(a, 8)} + Channel(b, 8)) << 16 | (Channel(a, 0) + Channel(b, 0));
}

// BT.709 luma and colour differences in video range: 16-235 and 16-240.
std::array<std::uint8_t, 3> VideoColour(const std::array<std::uint8_t, 3>& rgb) {
  const double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  return {static_cast<std::uint8_t>(std::lround(16 + 219 * y)),
          static_cast<std::uint8_t>(std::lround(128 + 224 * (b - y) / 1.8556)),
          static_cast<std::uint8_t>(std::lround(128 + 224 * (r - y) / 1.5748))};
}

// The hot loops over a row, apart from the writer's members so that the compiler can keep
// everything in registers and vectors.
void LumaRow(const std::uint32_t* pixels, std::size_t count, std::uint8_t* luma) {
  for (std::size_t x = 0; x < count; ++x) luma[x] = Channel(pixels[x], 16);
}

void PairSumsRow(const std::uint32_t* pixels, std::size_t pairs, std::uint32_t* sums) {
  for (std::size_t x = 0; x < pairs; ++x) sums[x] = PairSums(pixels[2 * x], pixels[2 * x + 1]);
}

void ChromaRow(const std::uint32_t* top, const std::uint32_t* bottom, std::size_t count,
               std::uint8_t* cb, std::uint8_t* cr) {
  for (std::size_t x = 0; x < count; ++x) {
    const std::uint32_t total = top[x] + bottom[x] + 0x00020002u;
    cb[x] = static_cast<std::uint8_t>(total >> 18);
    cr[x] = static_cast<std::uint8_t>((total & 0xFFFFu) >> 2);
  }
}

// Video black.
const std::uint32_t VideoBlack = Pack(16, 128, 128);

// A planar 4:2:0 frame written a row at a time, top to bottom, from pixels of packed video
// colours (Y, Cb, Cr from the high byte down). Each colour difference sample is the rounded
// mean of its 2x2 pixels, and their luma is their own or fitted to it; so a pair of rows is
// written when its second row comes. An odd last row or column has no colour samples and
// keeps its luma. A pair of rows that repeats the pair above is copied.
class Yuv420Rows {
 public:
  // room: for the writer, kept by the caller from frame to frame.
  Yuv420Rows(std::uint8_t* yuv, FrameSize size, const Box& box, LumaFit fit,
             std::vector<std::uint32_t>& room);
  void Bar(int y);
  // The box's row y: box-wide pixels.
  void Picture(int y, const std::uint32_t* pixels, bool repeatsAbove);
  void Finish(int height);

 private:
  void Row(int y, const std::uint32_t* boxPixels, bool repeatsAbove);
  void Pair(int y, const std::uint32_t* bottom);
  // The luma of the pair's rows; `second` null when it is the first row again.
  void WriteLuma(const std::uint32_t* second, const std::uint8_t* cb, const std::uint8_t* cr,
                 std::uint8_t* luma);

  std::size_t width_, half_;
  Box box_;
  std::uint8_t *luma_, *cb_, *cr_;
  LumaFit fit_;
  std::array<std::uint32_t*, 2> rows_{};  // frame-wide pixels of the two last rows, in turn
  std::array<std::uint32_t*, 2> sums_{};  // pixel pair sums of a pair's rows
  const std::uint32_t* above_ = nullptr;  // the row above
  const std::uint32_t* top_ = nullptr;    // the first row of the pair being written
  bool barAbove_ = false;
  int repeats_ = 0;  // rows in a row, up to this one, that repeat the one above
};

Yuv420Rows::Yuv420Rows(std::uint8_t* yuv, FrameSize size, const Box& box, LumaFit fit,
                       std::vector<std::uint32_t>& room)
    : width_(static_cast<std::size_t>(size.width)),
      half_(width_ / 2),
      box_(box),
      luma_(yuv),
      cb_(luma_ + width_ * size.height),
      cr_(cb_ + width_ * size.height / 4),
      fit_(fit) {
  room.resize(2 * width_ + 2 * half_);
  rows_ = {room.data(), room.data() + width_};
  sums_ = {room.data() + 2 * width_, room.data() + 2 * width_ + half_};
}

void Yuv420Rows::Bar(int y) {
  Row(y, nullptr, barAbove_);
  barAbove_ = true;
}

void Yuv420Rows::Picture(int y, const std::uint32_t* pixels, bool repeatsAbove) {
  Row(y, pixels, repeatsAbove && !barAbove_);
  barAbove_ = false;
}

void Yuv420Rows::Row(int y, const std::uint32_t* boxPixels, bool repeatsAbove) {
  repeatsAbove = repeatsAbove && y > 0;
  repeats_ = repeatsAbove ? repeats_ + 1 : 0;
  const std::uint32_t* row = above_;
  if (!repeatsAbove) {
    std::uint32_t* into = rows_[0] == above_ ? rows_[1] : rows_[0];
    std::fill_n(into, width_, VideoBlack);
    if (boxPixels != nullptr) std::copy_n(boxPixels, box_.width, into + box_.x);
    row = into;
  }
  if (y % 2 == 0) {
    top_ = row;
  } else {
    Pair(y, row);
  }
  above_ = row;
}

void Yuv420Rows::Pair(int y, const std::uint32_t* bottom) {
  std::uint8_t* luma = luma_ + static_cast<std::size_t>(y - 1) * width_;
  const std::size_t chroma = static_cast<std::size_t>(y / 2) * half_;
  std::uint8_t *cb = cb_ + chroma, *cr = cr_ + chroma;
  if (y > 1 && repeats_ >= 3) {
    std::memcpy(luma, luma - 2 * width_, 2 * width_);
    std::memcpy(cb, cb - half_, half_);
    std::memcpy(cr, cr - half_, half_);
    return;
  }
  // A pair of equal rows has its luma written once.
  const std::uint32_t* second = bottom != top_ ? bottom : nullptr;
  PairSumsRow(top_, half_, sums_[0]);
  if (second != nullptr) PairSumsRow(second, half_, sums_[1]);
  ChromaRow(sums_[0], second != nullptr ? sums_[1] : sums_[0], half_, cb, cr);
  WriteLuma(second, cb, cr, luma);
  if (second == nullptr) std::memcpy(luma + width_, luma, width_);
}

void Yuv420Rows::WriteLuma(const std::uint32_t* second, const std::uint8_t* cb,
                           const std::uint8_t* cr, std::uint8_t* luma) {
  std::uint8_t* secondLuma = luma + width_;
  if (fit_ == LumaFit::Own) {
    LumaRow(top_, width_, luma);
    if (second != nullptr) LumaRow(second, width_, secondLuma);
    return;
  }
  FitLumaToBlockChroma(top_, second, cb, cr, half_, luma, secondLuma);
  if (width_ % 2 == 1) {
    luma[width_ - 1] = Channel(top_[width_ - 1], 16);
    if (second != nullptr) secondLuma[width_ - 1] = Channel(second[width_ - 1], 16);
  }
}

// An odd last row waits for no pair.
void Yuv420Rows::Finish(int height) {
  if (height % 2 == 1) {
    LumaRow(top_, width_, luma_ + static_cast<std::size_t>(height - 1) * width_);
  }
}

}  // namespace

ShownScreen DisplayWatch::Look(const VirtualPlatform& machine) {
  const std::uint8_t* screen = machine.ScreenFrame().data();
  const std::uint8_t* dac = machine.Dac().data();
  if (std::memcmp(last_.data(), screen, ScreenBytes) != 0 ||
      std::memcmp(last_.data() + ScreenBytes, dac, 768) != 0) {
    std::memcpy(last_.data(), screen, ScreenBytes);
    std::memcpy(last_.data() + ScreenBytes, dac, 768);
    ++version_;
  }
  return {screen, dac, version_};
}

Colours DacColours(const std::uint8_t* dac) {
  Colours colours;
  for (int e = 0; e < 256; ++e) {
    for (int c = 0; c < 3; ++c) colours[e][c] = DacLevelToByte(dac[3 * e + c]);
  }
  return colours;
}

void ScreenRgb(const ShownScreen& shown, std::uint8_t* rgb) {
  if (shown.rgb != nullptr) {
    std::memcpy(rgb, shown.rgb, ScreenBytes * 3);
    return;
  }
  PaletteToRgb(shown.screen, ScreenBytes, shown.dac, rgb);
}

ScaledScreen::ScaledScreen(FrameSize size)
    : size_(size), packed_(static_cast<std::size_t>(size.width) * size.height) {}

template <class Colour>
void ScaledScreen::DrawRows(const ShownScreen& shown, Colour&& colour,
                            const SharpScaler::RowSink& row) {
  if (shown.rgb == nullptr) {
    const Colours colours = DacColours(shown.dac);
    std::array<std::uint32_t, 256> packed;
    for (int e = 0; e < 256; ++e) packed[e] = colour(colours[e].data());
    scaler_.DrawRows(shown.screen, packed, size_.width, size_.height, row);
    return;
  }
  pixels_.resize(ScreenBytes);
  for (std::size_t i = 0; i < ScreenBytes; ++i) pixels_[i] = colour(shown.rgb + 3 * i);
  scaler_.DrawRows(pixels_.data(), size_.width, size_.height, row);
}

template <class Colour>
void ScaledScreen::Draw(const ShownScreen& shown, Colour&& colour) {
  std::fill(packed_.begin(), packed_.end(), 0u);
  const Box box = Letterbox(size_.width, size_.height);
  DrawRows(shown, colour, [&](int y, const std::uint32_t* pixels) {
    std::memcpy(packed_.data() + static_cast<std::ptrdiff_t>(y) * size_.width + box.x, pixels,
                static_cast<std::size_t>(box.width) * sizeof(std::uint32_t));
  });
}

const std::vector<std::uint8_t>& ScaledScreen::Rgb(const ShownScreen& shown) {
  if (rgbVersion_ == shown.version) return rgb_;
  rgbVersion_ = shown.version;
  Draw(shown, [](const std::uint8_t* c) { return Pack(c[0], c[1], c[2]); });
  rgb_.resize(packed_.size() * 3);
  const std::uint32_t* pixels = packed_.data();
  for (std::size_t i = 0; i < packed_.size(); ++i) {
    for (int c = 0; c < 3; ++c) rgb_[3 * i + c] = Channel(pixels[i], 16 - 8 * c);
  }
  return rgb_;
}

void ScaledScreen::Yuv420(const ShownScreen& shown, std::vector<std::uint8_t>& yuv, LumaFit fit) {
  yuv.resize(static_cast<std::size_t>(size_.width) * size_.height * 3 / 2);
  const Box box = Letterbox(size_.width, size_.height);
  Yuv420Rows rows(yuv.data(), size_, box, fit, rowRoom_);
  for (int y = 0; y < box.y; ++y) rows.Bar(y);
  DrawRows(
      shown,
      [](const std::uint8_t* c) {
        const auto v = VideoColour({c[0], c[1], c[2]});
        return Pack(v[0], v[1], v[2]);
      },
      [&](int y, const std::uint32_t* pixels) {
        rows.Picture(y, pixels, scaler_.RepeatsRowAbove(y));
      });
  for (int y = box.y + box.height; y < size_.height; ++y) rows.Bar(y);
  rows.Finish(size_.height);
}

std::string WriteScreenPng(const std::string& path, const ShownScreen& shown,
                           ScaledScreen* scaled) {
  if (scaled != nullptr) {
    return png_io::WriteRgb(path, {.width = scaled->Size().width,
                                   .height = scaled->Size().height,
                                   .pixels = scaled->Rgb(shown)});
  }
  if (shown.rgb != nullptr) {
    return png_io::WriteRgb(path, {.width = ScreenWidth,
                                   .height = ScreenHeight,
                                   .pixels = {shown.rgb, shown.rgb + ScreenBytes * 3}});
  }
  const Colours colours = DacColours(shown.dac);
  return png_io::WriteIndexed(path, {.width = ScreenWidth,
                                     .height = ScreenHeight,
                                     .pixels = {shown.screen, shown.screen + ScreenBytes},
                                     .palette = {colours.begin(), colours.end()}});
}
