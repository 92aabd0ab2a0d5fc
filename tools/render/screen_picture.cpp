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

// BT.709 luma and colour differences in video range: 16-235 and 16-240.
std::array<std::uint8_t, 3> VideoColour(const std::array<std::uint8_t, 3>& rgb) {
  const double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  return {static_cast<std::uint8_t>(std::lround(16 + 219 * y)),
          static_cast<std::uint8_t>(std::lround(128 + 224 * (b - y) / 1.8556)),
          static_cast<std::uint8_t>(std::lround(128 + 224 * (r - y) / 1.5748))};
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
  Draw(shown, packed);
  // The scaler leaves the bars at 0; black in video range is 16, 128, 128.
  const Box box = Letterbox(size_.width, size_.height);
  const std::uint32_t black = Pack(16, 128, 128);
  for (int y = 0; y < size_.height; ++y) {
    std::uint32_t* row = &packed_[static_cast<std::size_t>(y) * size_.width];
    if (y < box.y || y >= box.y + box.height) {
      std::fill_n(row, size_.width, black);
    } else {
      std::fill_n(row, box.x, black);
      std::fill(row + box.x + box.width, row + size_.width, black);
    }
  }
  const std::size_t width = size_.width, luma = packed_.size(), chroma = luma / 4;
  yuv.resize(luma + 2 * chroma);
  std::uint8_t* y = yuv.data();
  std::uint8_t* cb = y + luma;
  std::uint8_t* cr = cb + chroma;
  const std::uint32_t* pixels = packed_.data();
  for (std::size_t i = 0; i < luma; ++i) y[i] = Channel(pixels[i], 16);
  // Each colour difference sample is the mean of the 2x2 pixels it stands for.
  const auto mean = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                       int shift) {
    return static_cast<std::uint8_t>(
        (Channel(a, shift) + Channel(b, shift) + Channel(c, shift) + Channel(d, shift) + 2u) / 4);
  };
  for (std::size_t row = 0; 2 * row < static_cast<std::size_t>(size_.height); ++row) {
    const std::uint32_t* top = pixels + 2 * row * width;
    const std::uint32_t* bottom = top + width;
    for (std::size_t x = 0; 2 * x < width; ++x) {
      const std::uint32_t a = top[2 * x], b = top[2 * x + 1], c = bottom[2 * x],
                          d = bottom[2 * x + 1];
      cb[row * (width / 2) + x] = mean(a, b, c, d, 8);
      cr[row * (width / 2) + x] = mean(a, b, c, d, 0);
    }
  }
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
