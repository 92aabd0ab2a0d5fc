/*
 * Makes RGBA icons from an indexed picture in two stages. CutOut expands the palette indexes to
 * colours, then flood-fills from the border so that opaque pure-black pixels joined to the edge
 * become transparent. IconOf frames the pixels that are left in a square measured in shown
 * proportions, with Margin added around them. Each icon pixel is then the alpha-weighted average
 * of the picture area it covers, and every size is averaged from that same region.
 */
#include "tools/icon/pear_icon.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double PixelAspect = 1.2;  // a screen pixel's height over its width
constexpr double Margin = 1.06;      // room around the subject

struct Region {
  double x, y, width, height;  // in picture pixels
};

// The square, as shown, around everything that is not background.
Region SquareAround(const Cutout& cutout) {
  int left = cutout.width, right = -1, top = cutout.height, bottom = -1;
  for (int y = 0; y < cutout.height; ++y) {
    for (int x = 0; x < cutout.width; ++x) {
      if (cutout.pixels[static_cast<std::size_t>(y) * cutout.width + x][3] == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // With no opaque pixel the region is the whole width of the picture and a height that looks
  // square on screen.
  if (right < 0) return {0, 0, static_cast<double>(cutout.width), cutout.width / PixelAspect};
  // side is measured in horizontal picture pixels, and the height is converted by PixelAspect. A
  // subject 100 wide and 100 high shows as 120 high, so side = 1.06*120 = 127.2 and the region is
  // 127.2 wide by 106 high.
  const double side = Margin * std::max(right + 1.0 - left, (bottom + 1.0 - top) * PixelAspect);
  const double centreX = (left + right + 1) / 2.0, centreY = (top + bottom + 1) / 2.0;
  return {centreX - side / 2, centreY - side / PixelAspect / 2, side, side / PixelAspect};
}

// How much of source pixel `index` lies in [begin, end).
double Overlap(int index, double begin, double end) {
  // Index 3 against [2.5, 3.25) overlaps by 3.25 - 3 = 0.25.
  return std::max(0.0, std::min(end, index + 1.0) - std::max(begin, static_cast<double>(index)));
}

// The cutout over `area`, colours weighted by their alpha so that the transparent black
// does not darken the edges; outside the picture is transparent.
std::array<std::uint8_t, 4> Average(const Cutout& cutout, const Region& area) {
  const double right = area.x + area.width, bottom = area.y + area.height;
  double sum[4] = {0, 0, 0, 0};
  const int firstY = std::max(0, static_cast<int>(std::floor(area.y)));
  const int endY = std::min(cutout.height, static_cast<int>(std::ceil(bottom)));
  const int firstX = std::max(0, static_cast<int>(std::floor(area.x)));
  const int endX = std::min(cutout.width, static_cast<int>(std::ceil(right)));
  for (int y = firstY; y < endY; ++y) {
    for (int x = firstX; x < endX; ++x) {
      const auto& p = cutout.pixels[static_cast<std::size_t>(y) * cutout.width + x];
      // The weight is the covered fraction of the pixel times its opacity, so transparent pixels
      // add nothing to the colour or to the coverage.
      const double alpha = Overlap(x, area.x, right) * Overlap(y, area.y, bottom) * p[3] / 255;
      for (int c = 0; c < 3; ++c) sum[c] += alpha * p[c];
      sum[3] += alpha;
    }
  }
  std::array<std::uint8_t, 4> average{};
  for (int c = 0; c < 3; ++c) {
    average[c] = sum[3] > 0 ? static_cast<std::uint8_t>(std::lround(sum[c] / sum[3])) : 0;
  }
  // Dividing by the full area counts any part of the area outside the picture as transparent; min
  // caps the coverage at 1.
  const double coverage = std::min(1.0, sum[3] / (area.width * area.height));
  average[3] = static_cast<std::uint8_t>(std::lround(255 * coverage));
  return average;
}

}  // namespace

Cutout CutOut(const png_io::IndexedImage& picture) {
  Cutout cutout{picture.width, picture.height, {}};
  const auto colour = [&](int x, int y) {
    const std::uint8_t index = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
    // An index past the end of the palette reads as black, so it can also become background.
    return index < picture.palette.size() ? picture.palette[index]
                                          : std::array<std::uint8_t, 3>{0, 0, 0};
  };
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const auto c = colour(x, y);
      cutout.pixels.push_back({c[0], c[1], c[2], 255});
    }
  }
  std::vector<std::pair<int, int>> open;
  const auto reach = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return;
    auto& pixel = cutout.pixels[static_cast<std::size_t>(y) * picture.width + x];
    // Pixels already cleared and pixels that are not black stop the fill, so each pixel is pushed
    // at most once.
    if (pixel[3] == 0 || pixel[0] != 0 || pixel[1] != 0 || pixel[2] != 0) return;
    pixel[3] = 0;
    open.emplace_back(x, y);
  };
  for (int x = 0; x < picture.width; ++x) {
    reach(x, 0);
    reach(x, picture.height - 1);
  }
  for (int y = 0; y < picture.height; ++y) {
    reach(0, y);
    reach(picture.width - 1, y);
  }
  // The fill is depth-first with an explicit stack and reaches only the four direct neighbours, so
  // black that touches the background only diagonally stays opaque.
  while (!open.empty()) {
    const auto [x, y] = open.back();
    open.pop_back();
    reach(x - 1, y);
    reach(x + 1, y);
    reach(x, y - 1);
    reach(x, y + 1);
  }
  return cutout;
}

png_io::RgbaImage IconOf(const Cutout& cutout, int side) {
  const Region region = SquareAround(cutout);
  png_io::RgbaImage icon{side, side, {}};
  for (int j = 0; j < side; ++j) {
    for (int i = 0; i < side; ++i) {
      // Icon pixel (i,j) covers one of side x side equal cells of the region; at side 16 a region
      // 128 wide gives 8 picture pixels per icon column.
      const auto pixel =
          Average(cutout, {region.x + i * region.width / side, region.y + j * region.height / side,
                           region.width / side, region.height / side});
      icon.pixels.insert(icon.pixels.end(), pixel.begin(), pixel.end());
    }
  }
  return icon;
}
