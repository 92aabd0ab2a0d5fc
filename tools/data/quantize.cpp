/*
 * Reduces 64000 linear colours to a 256-entry palette of 0..63 levels and one index a pixel.
 * Colours are scaled to levels, median cut splits an index order of the pixels into at most 255
 * boxes, and each box's rounded mean becomes an entry after black at index 0. The entries are
 * sorted by luminance, then pixels are matched to the nearest entry in row order; with dithering
 * the level array itself is altered as it goes, so later pixels carry the error of earlier ones.
 */
#include "tools/data/quantize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace {
constexpr int Colours = 255;  // besides black at index 0
// Palette components are stored as whole levels 0..63, not 0..255.
constexpr double MaxLevel = 63;

using Levels = std::array<double, 3>;

Levels ToLevels(Vec3 c) {
  return {Clamp01(c.x) * MaxLevel, Clamp01(c.y) * MaxLevel, Clamp01(c.z) * MaxLevel};
}

double Luminance(const Levels& c) {
  return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}

// A box of the colour space holding some of the pixels, [begin, end) of the order.
struct Box {
  std::size_t begin, end;
  int axis;
  // Range along the widest axis times the square root of the pixel count, so a large box splits
  // before an equally wide small one.
  double spread;
};

Box Measure(const std::vector<Levels>& levels, const std::vector<int>& order, std::size_t begin,
            std::size_t end) {
  // The spread starts at -1 so the first axis replaces it even when its range is zero.
  Box box{begin, end, 0, -1};
  for (int axis = 0; axis < 3; ++axis) {
    auto [low, high] =
        std::minmax_element(order.begin() + begin, order.begin() + end,
                            [&](int a, int b) { return levels[a][axis] < levels[b][axis]; });
    // A range of 10 over 100 pixels scores 100, above a range of 40 over only 4 pixels, which
    // scores 80.
    const double spread = (levels[*high][axis] - levels[*low][axis]) * std::sqrt(end - begin);
    if (spread > box.spread) box = {begin, end, axis, spread};
  }
  return box;
}

std::vector<Box> MedianCut(const std::vector<Levels>& levels, std::vector<int>& order) {
  std::vector<Box> boxes{Measure(levels, order, 0, order.size())};
  while (boxes.size() < Colours) {
    auto widest = std::max_element(boxes.begin(), boxes.end(),
                                   [](const Box& a, const Box& b) { return a.spread < b.spread; });
    // Ends early when the widest box holds one pixel or every box is flat, leaving fewer than 255
    // boxes; Palette pads the rest with black.
    if (widest->end - widest->begin < 2 || widest->spread <= 0) break;
    const Box box = *widest;
    // A stable sort keeps equal colours in pixel order, so the cut is the same on every build.
    std::stable_sort(order.begin() + box.begin, order.begin() + box.end,
                     [&](int a, int b) { return levels[a][box.axis] < levels[b][box.axis]; });
    // The lower half gets the smaller share: 5 pixels split 2 and 3. The lower half replaces the
    // box in place and the upper half is appended.
    const std::size_t middle = box.begin + (box.end - box.begin) / 2;
    *widest = Measure(levels, order, box.begin, middle);
    boxes.push_back(Measure(levels, order, middle, box.end));
  }
  return boxes;
}

std::vector<Levels> Palette(const std::vector<Levels>& levels) {
  std::vector<int> order(levels.size());
  std::iota(order.begin(), order.end(), 0);
  std::vector<Levels> entries{{0, 0, 0}};
  for (const Box& box : MedianCut(levels, order)) {
    Levels sum{};
    for (std::size_t i = box.begin; i < box.end; ++i) {
      for (int c = 0; c < 3; ++c) sum[c] += levels[order[i]][c];
    }
    Levels mean;
    for (int c = 0; c < 3; ++c)
      mean[c] = std::round(sum[c] / static_cast<double>(box.end - box.begin));
    entries.push_back(mean);
  }
  // Sorting starts after index 0 so black stays first; stability keeps box order among equal
  // luminances.
  std::stable_sort(entries.begin() + 1, entries.end(),
                   [](const Levels& a, const Levels& b) { return Luminance(a) < Luminance(b); });
  entries.resize(Colours + 1, Levels{0, 0, 0});
  return entries;
}

// Squared distance weighted like luminance; the strict comparison keeps the lowest index on ties,
// so exact black maps to index 0 rather than a padding entry.
int Nearest(const std::vector<Levels>& entries, const Levels& c) {
  int best = 0;
  double bestDistance = 1e18;
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    const double dr = entries[i][0] - c[0], dg = entries[i][1] - c[1], db = entries[i][2] - c[2];
    const double d = 0.3 * dr * dr + 0.59 * dg * dg + 0.11 * db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// Floyd and Steinberg's weights: right 7, below left 3, below 5, below right 1 (sixteenths).
void SpreadError(std::vector<Levels>& levels, int x, int y, const Levels& error) {
  const auto add = [&](int dx, int dy, double weight) {
    const int nx = x + dx, ny = y + dy;
    // Only the right and lower neighbours receive error, so rows never go negative; shares that
    // would fall off the picture are dropped.
    if (nx < 0 || nx >= 320 || ny >= 200) return;
    for (int c = 0; c < 3; ++c) levels[ny * 320 + nx][c] += error[c] * weight;
  };
  add(1, 0, 7 / 16.0);
  add(-1, 1, 3 / 16.0);
  add(0, 1, 5 / 16.0);
  add(1, 1, 1 / 16.0);
}
}  // namespace

// The pixel loop reads colours as 320 by 200 in row order.
Picture Quantize(const std::vector<Vec3>& colours, bool dither) {
  std::vector<Levels> levels(colours.size());
  std::transform(colours.begin(), colours.end(), levels.begin(), ToLevels);
  const std::vector<Levels> entries = Palette(levels);
  Picture picture;
  picture.palette.emplace();
  for (int i = 0; i <= Colours; ++i) {
    for (int c = 0; c < 3; ++c)
      (*picture.palette)[i * 3 + c] = static_cast<std::uint8_t>(entries[i][c]);
  }
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const Levels& wanted = levels[y * 320 + x];
      // With dithering on, the wanted value may already carry spread error and lie outside 0..63.
      const int index = Nearest(entries, wanted);
      picture.pixels[y * 320 + x] = static_cast<std::uint8_t>(index);
      if (!dither) continue;
      const Levels error{wanted[0] - entries[index][0], wanted[1] - entries[index][1],
                         wanted[2] - entries[index][2]};
      SpreadError(levels, x, y, error);
    }
  }
  return picture;
}
