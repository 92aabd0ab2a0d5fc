#include "platform/flash_smoothing.h"

#include <algorithm>

namespace {

// Two flashes and a half within a second: near the rule's three.
constexpr int HotTransitions = 5;
// The share of a new picture in the average, in 65536ths: a time constant of 0.2 s at
// 70 Hz (1 - e^(-1/14)).
constexpr int AverageShare = 4517;
// Half a second in or out.
constexpr int WeightStep = 8;
constexpr int FullWeight = 256;

// A pixel's place between the centres of the cells around it, in 256ths.
struct Between {
  std::uint8_t left, top;      // the cell column and row at or before it
  std::uint16_t across, down;  // towards the next, 0 to 256
};

const std::vector<Between>& Places() {
  static const std::vector<Between> places = [] {
    std::vector<Between> p(flash::Pixels);
    const auto axis = [](int at, int length, std::uint8_t& first, std::uint16_t& share) {
      // Centre of cell c: (c + 0.5) * length / Cells, in 256ths of a pixel.
      const int scaled = (2 * at + 1) * flash::Cells * 256 / (2 * length) - 128;
      const int clamped = std::clamp(scaled, 0, (flash::Cells - 1) * 256);
      first = static_cast<std::uint8_t>(std::min(clamped / 256, flash::Cells - 2));
      share = static_cast<std::uint16_t>(clamped - first * 256);
    };
    for (int y = 0; y < flash::Height; ++y) {
      for (int x = 0; x < flash::Width; ++x) {
        Between& b = p[y * flash::Width + x];
        axis(x, flash::Width, b.left, b.across);
        axis(y, flash::Height, b.top, b.down);
      }
    }
    return p;
  }();
  return places;
}

}  // namespace

FlashSmoothing::FlashSmoothing()
    : average_(flash::Pixels * 3, 0),
      cellWeight_(flash::Cells * flash::Cells, 0),
      eased_(flash::Pixels * 3, 0) {}

void FlashSmoothing::Heat(std::int64_t frame) {
  std::vector<bool> hot(flash::Cells * flash::Cells, false);
  for (int r = 0; r < flash::Regions; ++r) {
    if (shown_.Recent(r, flash::General, frame) < HotTransitions &&
        shown_.Recent(r, flash::Red, frame) < HotTransitions) {
      continue;
    }
    for (int c = 0; c < flash::Cells * flash::Cells; ++c) {
      if (flash::RegionHolds(r, c)) hot[c] = true;
    }
  }
  for (int c = 0; c < flash::Cells * flash::Cells; ++c) {
    const int target = hot[c] ? FullWeight : 0;
    int& w = cellWeight_[c];
    w = w < target ? std::min(target, w + WeightStep) : std::max(target, w - WeightStep);
  }
}

const std::uint8_t* FlashSmoothing::Ease(const std::uint8_t* rgb, std::int64_t frame) {
  shown_.Sample(rgb, frame);
  if (!averaged_) {
    for (int i = 0; i < flash::Pixels * 3; ++i)
      average_[i] = static_cast<std::uint16_t>(rgb[i] << 8);
    averaged_ = true;
  }
  for (int i = 0; i < flash::Pixels * 3; ++i) {
    const int a = average_[i];
    average_[i] = static_cast<std::uint16_t>(a + (((rgb[i] << 8) - a) * AverageShare >> 16));
  }
  Heat(frame);
  if (std::all_of(cellWeight_.begin(), cellWeight_.end(), [](int w) { return w == 0; })) {
    return rgb;
  }
  const std::vector<Between>& places = Places();
  for (int p = 0; p < flash::Pixels; ++p) {
    const Between& b = places[p];
    const int c = b.top * flash::Cells + b.left;
    const int top = cellWeight_[c] * (256 - b.across) + cellWeight_[c + 1] * b.across;
    const int bottom = cellWeight_[c + flash::Cells] * (256 - b.across) +
                       cellWeight_[c + flash::Cells + 1] * b.across;
    const int w = (top * (256 - b.down) + bottom * b.down + (1 << 15)) >> 16;  // 0 to 256
    for (int k = 0; k < 3; ++k) {
      const int i = 3 * p + k;
      const int average = (average_[i] + 128) >> 8;
      eased_[i] = static_cast<std::uint8_t>((rgb[i] * (256 - w) + average * w + 128) >> 8);
    }
  }
  return eased_.data();
}
