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
  const std::size_t width = size_.width, height = size_.height, luma = packed_.size();
  yuv.resize(luma * 3 / 2);
  std::uint8_t* y = yuv.data();
  std::uint8_t* cb = y + luma;
  std::uint8_t* cr = cb + luma / 4;
  // Scaled up, most rows repeat the one above: their samples are copied, not worked out.
  const auto row = [&](std::size_t r) { return packed_.data() + r * width; };
  const auto repeats = [&](std::size_t r) { return scaler_.RepeatsRowAbove(static_cast<int>(r)); };
  for (std::size_t r = 0; r < height; ++r) {
    if (repeats(r)) {
      std::memcpy(y + r * width, y + (r - 1) * width, width);
    } else {
      for (std::size_t x = 0; x < width; ++x) y[r * width + x] = Channel(row(r)[x], 16);
    }
  }
  // Each colour difference sample is the mean of the 2x2 pixels it stands for.
  const auto mean = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                       int shift) {
    return static_cast<std::uint8_t>(
        (Channel(a, shift) + Channel(b, shift) + Channel(c, shift) + Channel(d, shift) + 2u) / 4);
  };
  const std::size_t half = width / 2;
  for (std::size_t r = 0; 2 * r < height; ++r) {
    if (r > 0 && repeats(2 * r - 1) && repeats(2 * r) && repeats(2 * r + 1)) {
      std::memcpy(cb + r * half, cb + (r - 1) * half, half);
      std::memcpy(cr + r * half, cr + (r - 1) * half, half);
      continue;
    }
    const std::uint32_t* top = row(2 * r);
    const std::uint32_t* bottom = row(2 * r + 1);
    for (std::size_t x = 0; x < half; ++x) {
      const std::uint32_t a = top[2 * x], b = top[2 * x + 1], c = bottom[2 * x],
                          d = bottom[2 * x + 1];
      cb[r * half + x] = mean(a, b, c, d, 8);
      cr[r * half + x] = mean(a, b, c, d, 0);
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
