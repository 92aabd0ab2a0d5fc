#include "tools/render/screen_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/dac_colour.h"
#include "tools/png/png_io.h"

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

// Video black, and the pair sums of two black pixels.
const std::uint32_t VideoBlack = Pack(16, 128, 128);
const std::uint32_t BlackPairSums = PairSums(VideoBlack, VideoBlack);

// A planar 4:2:0 frame written a row at a time, top to bottom, from pixels of packed video
// colours (Y, Cb, Cr from the high byte down). Each colour difference sample is the rounded
// mean of its 2x2 pixels; a row's pixel pair sums wait for the row below it. An odd last
// row or column has no colour samples. A row that repeats the one above is copied.
class Yuv420Rows {
 public:
  // pairSums: room for the writer, kept by the caller from frame to frame.
  Yuv420Rows(std::uint8_t* yuv, FrameSize size, const Box& box,
             std::vector<std::uint32_t>& pairSums);
  void Bar(int y);
  // The box's row y: box-wide pixels.
  void Picture(int y, const std::uint32_t* pixels, bool repeatsAbove);

 private:
  void PairSumsWithBars(const std::uint32_t* pixels, std::uint32_t* sums) const;
  void Finish(int y, const std::uint32_t* sums, bool repeatsAbove);

  std::size_t width_, half_;
  Box box_;
  std::uint8_t *luma_, *cb_, *cr_;
  std::array<std::uint32_t*, 3> sums_{};  // two for picture rows in turn, one for bars
  const std::uint32_t* above_ = nullptr;  // the pair sums of the row above
  int repeatsAbove_ = 0;                  // rows in a row, up to this one, that repeat
};

Yuv420Rows::Yuv420Rows(std::uint8_t* yuv, FrameSize size, const Box& box,
                       std::vector<std::uint32_t>& pairSums)
    : width_(static_cast<std::size_t>(size.width)),
      half_(width_ / 2),
      box_(box),
      luma_(yuv),
      cb_(luma_ + width_ * size.height),
      cr_(cb_ + width_ * size.height / 4) {
  pairSums.resize(3 * half_);
  for (int i = 0; i < 3; ++i) sums_[i] = pairSums.data() + i * half_;
  std::fill_n(sums_[2], half_, BlackPairSums);
}

void Yuv420Rows::Bar(int y) {
  const bool repeat = y > 0 && above_ == sums_[2];
  std::uint8_t* luma = luma_ + y * width_;
  if (repeat) {
    std::memcpy(luma, luma - width_, width_);
  } else {
    std::fill_n(luma, width_, Channel(VideoBlack, 16));
  }
  Finish(y, sums_[2], repeat);
}

void Yuv420Rows::Picture(int y, const std::uint32_t* pixels, bool repeatsAbove) {
  std::uint8_t* luma = luma_ + y * width_;
  if (repeatsAbove) {
    std::memcpy(luma, luma - width_, width_);
    Finish(y, above_, true);
    return;
  }
  const std::size_t left = box_.x, right = left + box_.width;
  std::fill_n(luma, left, Channel(VideoBlack, 16));
  LumaRow(pixels, box_.width, luma + left);
  std::fill(luma + right, luma + width_, Channel(VideoBlack, 16));
  std::uint32_t* sums = above_ == sums_[0] ? sums_[1] : sums_[0];
  PairSumsWithBars(pixels, sums);
  Finish(y, sums, false);
}

// Pairs in the bars are black, pairs in the box take its pixels straight, and a pair
// across either edge of the box looks at each pixel.
void Yuv420Rows::PairSumsWithBars(const std::uint32_t* pixels, std::uint32_t* sums) const {
  const std::size_t left = box_.x, right = left + box_.width;
  const auto pixel = [&](std::size_t x) {
    return x >= left && x < right ? pixels[x - left] : VideoBlack;
  };
  const std::size_t inside = (left + 1) / 2, after = std::max(inside, std::min(half_, right / 2));
  std::fill_n(sums, left / 2, BlackPairSums);
  for (std::size_t x = left / 2; x < inside; ++x) {
    sums[x] = PairSums(pixel(2 * x), pixel(2 * x + 1));
  }
  PairSumsRow(pixels + 2 * inside - left, after - inside, sums + inside);
  const std::size_t across = std::min(half_, (right + 1) / 2);
  for (std::size_t x = after; x < across; ++x) sums[x] = PairSums(pixel(2 * x), pixel(2 * x + 1));
  std::fill(sums + std::max(after, across), sums + half_, BlackPairSums);
}

void Yuv420Rows::Finish(int y, const std::uint32_t* sums, bool repeatsAbove) {
  repeatsAbove_ = repeatsAbove ? repeatsAbove_ + 1 : 0;
  if (y % 2 == 1) {
    const std::size_t row = static_cast<std::size_t>(y / 2) * half_;
    if (row > 0 && repeatsAbove_ >= 3) {
      std::memcpy(cb_ + row, cb_ + row - half_, half_);
      std::memcpy(cr_ + row, cr_ + row - half_, half_);
    } else {
      ChromaRow(above_, sums, half_, cb_ + row, cr_ + row);
    }
  }
  above_ = sums;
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

ScaledScreen::ScaledScreen(FrameSize size)
    : size_(size), packed_(static_cast<std::size_t>(size.width) * size.height) {}

void ScaledScreen::Draw(const ShownScreen& shown, const std::array<std::uint32_t, 256>& packed) {
  scaler_.Draw(shown.screen, packed, packed_.data(), size_.width, size_.width, size_.height);
}

const std::vector<std::uint8_t>& ScaledScreen::Rgb(const ShownScreen& shown) {
  if (rgbVersion_ == shown.version) return rgb_;
  rgbVersion_ = shown.version;
  const Colours colours = DacColours(shown.dac);
  std::array<std::uint32_t, 256> packed;
  for (int e = 0; e < 256; ++e) packed[e] = Pack(colours[e][0], colours[e][1], colours[e][2]);
  Draw(shown, packed);
  rgb_.resize(packed_.size() * 3);
  const std::uint32_t* pixels = packed_.data();
  for (std::size_t i = 0; i < packed_.size(); ++i) {
    for (int c = 0; c < 3; ++c) rgb_[3 * i + c] = Channel(pixels[i], 16 - 8 * c);
  }
  return rgb_;
}

void ScaledScreen::Yuv420(const ShownScreen& shown, std::vector<std::uint8_t>& yuv) {
  const Colours colours = DacColours(shown.dac);
  std::array<std::uint32_t, 256> packed;
  for (int e = 0; e < 256; ++e) {
    const auto v = VideoColour(colours[e]);
    packed[e] = Pack(v[0], v[1], v[2]);
  }
  yuv.resize(static_cast<std::size_t>(size_.width) * size_.height * 3 / 2);
  const Box box = Letterbox(size_.width, size_.height);
  Yuv420Rows rows(yuv.data(), size_, box, pairSums_);
  for (int y = 0; y < box.y; ++y) rows.Bar(y);
  scaler_.DrawRows(shown.screen, packed, size_.width, size_.height,
                   [&](int y, const std::uint32_t* pixels) {
                     rows.Picture(y, pixels, scaler_.RepeatsRowAbove(y));
                   });
  for (int y = box.y + box.height; y < size_.height; ++y) rows.Bar(y);
}

std::string WriteScreenPng(const std::string& path, const ShownScreen& shown,
                           ScaledScreen* scaled) {
  if (scaled != nullptr) {
    return png_io::WriteRgb(path, {.width = scaled->Size().width,
                                   .height = scaled->Size().height,
                                   .pixels = scaled->Rgb(shown)});
  }
  const Colours colours = DacColours(shown.dac);
  return png_io::WriteIndexed(path, {.width = ScreenWidth,
                                     .height = ScreenHeight,
                                     .pixels = {shown.screen, shown.screen + ScreenBytes},
                                     .palette = {colours.begin(), colours.end()}});
}
