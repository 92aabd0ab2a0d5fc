#include "tools/render/screen_picture.h"

#include <algorithm>
#include <cmath>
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

namespace {

struct Rect {
  int left, top, width, height;
};

// The largest 4:3 rectangle that fits, centred; even numbers keep 4:2:0 chroma aligned.
Rect PictureIn(FrameSize size) {
  Rect r{};
  if (size.width * 3 >= size.height * 4) {
    r.height = size.height;
    r.width = std::min(size.width, (size.height * 4 / 3 + 1) & ~1);
  } else {
    r.width = size.width;
    r.height = std::min(size.height, (size.width * 3 / 4 + 1) & ~1);
  }
  r.left = (size.width - r.width) / 2 & ~1;
  r.top = (size.height - r.height) / 2 & ~1;
  return r;
}

ChannelScaler Half(Rect r) {
  return {r.left / 2, r.top / 2, r.width / 2, r.height / 2};
}

using Channels = std::array<std::array<std::uint8_t, 256>, 3>;

Channels RgbChannels(const Colours& colours) {
  Channels c;
  for (int e = 0; e < 256; ++e) {
    for (int k = 0; k < 3; ++k) c[k][e] = colours[e][k];
  }
  return c;
}

// BT.709 luma and colour differences in video range: 16-235 and 16-240.
Channels VideoChannels(const Colours& colours) {
  Channels c;
  for (int e = 0; e < 256; ++e) {
    const double r = colours[e][0] / 255.0, g = colours[e][1] / 255.0, b = colours[e][2] / 255.0;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    c[0][e] = static_cast<std::uint8_t>(std::lround(16 + 219 * y));
    c[1][e] = static_cast<std::uint8_t>(std::lround(128 + 224 * (b - y) / 1.8556));
    c[2][e] = static_cast<std::uint8_t>(std::lround(128 + 224 * (r - y) / 1.5748));
  }
  return c;
}

}  // namespace

ChannelScaler::ChannelScaler(int left, int top, int width, int height)
    : left_(left),
      top_(top),
      width_(width),
      height_(height),
      across_(Footprints(ScreenWidth, width)),
      down_(Footprints(ScreenHeight, height)),
      rows_(static_cast<std::size_t>(ScreenHeight) * width),
      rounded_(rows_.size()) {}

// Output pixel d covers [d*n, (d+1)*n) and screen pixel s covers [s*m, (s+1)*m), in
// units of 1/m of a screen pixel; m >= n, so no more than two screen pixels.
std::vector<ChannelScaler::Footprint> ChannelScaler::Footprints(int n, int m) {
  std::vector<Footprint> footprints;
  for (std::int64_t d = 0; d < m; ++d) {
    const std::int64_t begin = d * n, end = (d + 1) * n;
    const auto first = static_cast<int>(begin / m);
    const std::int64_t covered = std::min((first + 1) * std::int64_t{m}, end) - begin;
    const auto firstWeight = static_cast<std::uint32_t>((2 * covered * WeightOne + n) / (2 * n));
    footprints.push_back({first, std::min(first + 1, n - 1), WeightOne - firstWeight});
  }
  return footprints;
}

void ChannelScaler::Scale(const std::uint8_t* screen, const std::array<std::uint8_t, 256>& value,
                          std::uint8_t* image, std::size_t stride, int step) {
  const auto width = static_cast<std::size_t>(width_);
  std::array<std::uint8_t, ScreenWidth> line;
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) line[x] = value[screen[y * ScreenWidth + x]];
    std::uint16_t* row = &rows_[y * width];
    std::uint8_t* rounded = &rounded_[y * width];
    for (std::size_t d = 0; d < width; ++d) {
      const Footprint& f = across_[d];
      const unsigned sum =
          (WeightOne - f.secondWeight) * line[f.first] + f.secondWeight * line[f.second];
      row[d] = static_cast<std::uint16_t>(sum);
      rounded[d] = static_cast<std::uint8_t>((sum + WeightOne / 2) / WeightOne);
    }
  }
  // Most output rows lie inside one screen row: they are that row, already rounded.
  constexpr std::uint32_t Whole = WeightOne * WeightOne;
  std::vector<std::uint8_t> blended(width);
  for (int d = 0; d < height_; ++d) {
    const Footprint& f = down_[d];
    const std::uint8_t* source = &rounded_[f.first * width];
    if (f.secondWeight != 0) {
      const std::uint16_t* a = &rows_[f.first * width];
      const std::uint16_t* b = &rows_[f.second * width];
      const std::uint32_t wa = WeightOne - f.secondWeight, wb = f.secondWeight;
      for (std::size_t i = 0; i < width; ++i) {
        blended[i] = static_cast<std::uint8_t>((wa * a[i] + wb * b[i] + Whole / 2) / Whole);
      }
      source = blended.data();
    }
    std::uint8_t* out = image + (static_cast<std::size_t>(top_) + d) * stride + left_ * step;
    if (step == 1) {
      std::copy(source, source + width, out);
    } else {
      for (std::size_t i = 0; i < width; ++i) out[i * step] = source[i];
    }
  }
}

SharpScaler::SharpScaler(FrameSize size)
    : size_(size),
      full_(PictureIn(size).left, PictureIn(size).top, PictureIn(size).width,
            PictureIn(size).height),
      half_(Half(PictureIn(size))) {}

const std::vector<std::uint8_t>& SharpScaler::Rgb(const ShownScreen& shown) {
  if (rgbVersion_ == shown.version) return rgb_;
  rgbVersion_ = shown.version;
  if (rgb_.empty()) rgb_.assign(static_cast<std::size_t>(size_.width) * size_.height * 3, 0);
  const Channels channels = RgbChannels(DacColours(shown.dac));
  for (int k = 0; k < 3; ++k) {
    full_.Scale(shown.screen, channels[k], rgb_.data() + k, size_.width * 3u, 3);
  }
  return rgb_;
}

const std::vector<std::uint8_t>& SharpScaler::Yuv420(const ShownScreen& shown) {
  if (yuvVersion_ == shown.version) return yuv_;
  yuvVersion_ = shown.version;
  const std::size_t luma = static_cast<std::size_t>(size_.width) * size_.height;
  if (yuv_.empty()) {
    yuv_.assign(luma + luma / 2, 128);  // black: luma 16, no colour difference
    std::fill(yuv_.begin(), yuv_.begin() + luma, 16);
  }
  const Channels channels = VideoChannels(DacColours(shown.dac));
  full_.Scale(shown.screen, channels[0], yuv_.data(), size_.width, 1);
  half_.Scale(shown.screen, channels[1], yuv_.data() + luma, size_.width / 2, 1);
  half_.Scale(shown.screen, channels[2], yuv_.data() + luma + luma / 4, size_.width / 2, 1);
  return yuv_;
}

std::string WriteScreenPng(const std::string& path, const ShownScreen& shown, SharpScaler* scaler) {
  if (scaler != nullptr) {
    const std::vector<std::uint8_t>& rgb = scaler->Rgb(shown);
    return png_io::WriteRgb(
        path, {.width = scaler->Size().width, .height = scaler->Size().height, .pixels = rgb});
  }
  const Colours colours = DacColours(shown.dac);
  return png_io::WriteIndexed(path, {.width = ScreenWidth,
                                     .height = ScreenHeight,
                                     .pixels = {shown.screen, shown.screen + ScreenBytes},
                                     .palette = {colours.begin(), colours.end()}});
}
