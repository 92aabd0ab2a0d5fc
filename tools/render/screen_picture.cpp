#include "tools/render/screen_picture.h"

#include <algorithm>
#include <cstring>

#include "platform/dac_colour.h"
#include "tools/png/png_io.h"

namespace {
constexpr std::size_t ScreenBytes = ScreenWidth * ScreenHeight;
}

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

SharpScaler::SharpScaler(FrameSize size) : size_(size) {
  // The largest 4:3 picture that fits, centred; even sides keep 4:2:0 video exact.
  if (size.width * 3 >= size.height * 4) {
    height_ = size.height;
    width_ = std::min(size.width, (size.height * 4 / 3 + 1) & ~1);
  } else {
    width_ = size.width;
    height_ = std::min(size.height, (size.width * 3 / 4 + 1) & ~1);
  }
  left_ = (size.width - width_) / 2;
  top_ = (size.height - height_) / 2;
  across_ = Footprints(ScreenWidth, width_);
  down_ = Footprints(ScreenHeight, height_);
  rows_.resize(static_cast<std::size_t>(ScreenHeight) * width_ * 3);
  sum_.resize(static_cast<std::size_t>(width_) * 3);
  rgb_.assign(static_cast<std::size_t>(size.width) * size.height * 3, 0);
}

// Output pixel d covers [d*n, (d+1)*n) and screen pixel s covers [s*m, (s+1)*m), in
// units of 1/m of a screen pixel. Rounding the running sum keeps each total exact.
SharpScaler::Taps SharpScaler::Footprints(int n, int m) {
  Taps taps;
  for (std::int64_t d = 0; d < m; ++d) {
    const std::int64_t begin = d * n, end = (d + 1) * n;
    const int first = static_cast<int>(begin / m), last = static_cast<int>((end - 1) / m);
    taps.first.push_back(first);
    taps.count.push_back(last - first + 1);
    taps.offset.push_back(static_cast<int>(taps.weights.size()));
    std::int64_t before = 0;
    for (std::int64_t s = first; s <= last; ++s) {
      const std::int64_t covered = std::min((s + 1) * m, end) - begin;
      const std::int64_t upTo = (2 * covered * WeightOne + n) / (2 * n);
      taps.weights.push_back(static_cast<std::uint16_t>(upTo - before));
      before = upTo;
    }
  }
  return taps;
}

const std::vector<std::uint8_t>& SharpScaler::Scale(const ShownScreen& shown) {
  if (version_ == shown.version) return rgb_;
  version_ = shown.version;
  const Colours colours = DacColours(shown.dac);
  for (int y = 0; y < ScreenHeight; ++y) {
    const std::uint8_t* line = shown.screen + y * ScreenWidth;
    std::uint16_t* out = &rows_[static_cast<std::size_t>(y) * width_ * 3];
    for (int d = 0; d < width_; ++d) {
      unsigned r = 0, g = 0, b = 0;
      for (int t = 0; t < across_.count[d]; ++t) {
        const auto& c = colours[line[across_.first[d] + t]];
        const unsigned w = across_.weights[across_.offset[d] + t];
        r += w * c[0];
        g += w * c[1];
        b += w * c[2];
      }
      out[3 * d] = static_cast<std::uint16_t>(r);
      out[3 * d + 1] = static_cast<std::uint16_t>(g);
      out[3 * d + 2] = static_cast<std::uint16_t>(b);
    }
  }
  const std::size_t line = sum_.size();
  for (int d = 0; d < height_; ++d) {
    std::fill(sum_.begin(), sum_.end(), 0u);
    for (int t = 0; t < down_.count[d]; ++t) {
      const std::uint16_t* row = &rows_[(down_.first[d] + t) * line];
      const std::uint32_t w = down_.weights[down_.offset[d] + t];
      for (std::size_t i = 0; i < line; ++i) sum_[i] += w * row[i];
    }
    std::uint8_t* out = &rgb_[((static_cast<std::size_t>(top_) + d) * size_.width + left_) * 3];
    constexpr std::uint32_t Half = WeightOne * WeightOne / 2;
    for (std::size_t i = 0; i < line; ++i) {
      out[i] = static_cast<std::uint8_t>((sum_[i] + Half) / (WeightOne * WeightOne));
    }
  }
  return rgb_;
}

std::string WriteScreenPng(const std::string& path, const ShownScreen& shown, SharpScaler* scaler) {
  if (scaler != nullptr) {
    const std::vector<std::uint8_t>& rgb = scaler->Scale(shown);
    return png_io::WriteRgb(
        path, {.width = scaler->Size().width, .height = scaler->Size().height, .pixels = rgb});
  }
  const Colours colours = DacColours(shown.dac);
  return png_io::WriteIndexed(path, {.width = ScreenWidth,
                                     .height = ScreenHeight,
                                     .pixels = {shown.screen, shown.screen + ScreenBytes},
                                     .palette = {colours.begin(), colours.end()}});
}
