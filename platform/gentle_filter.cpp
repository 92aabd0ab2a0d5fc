#include "platform/gentle_filter.h"

#include <algorithm>
#include <cstring>

GentleFilter::GentleFilter() : out_(flash::Pixels * 3, 0) {}

const std::uint8_t* GentleFilter::Filter(const std::uint8_t* rgb, std::int64_t frame) {
  std::memcpy(out_.data(), rgb, out_.size());
  // Each round holds back more pixels, and a pixel held at its last colour makes no
  // transition: the rounds end.
  for (;;) {
    const std::vector<flash::PixelChange> changes = counter_.Changes(out_.data());
    std::vector<flash::Transition> over = counter_.Transitions(changes, frame);
    std::erase_if(over, [](const flash::Transition& t) { return !t.over; });
    if (over.empty() || !Damp(changes, over, rgb)) break;
  }
  counter_.Sample(out_.data(), frame);
  settled_ = std::memcmp(out_.data(), rgb, out_.size()) == 0;
  return out_.data();
}

bool GentleFilter::Damp(const std::vector<flash::PixelChange>& changes,
                        const std::vector<flash::Transition>& over, const std::uint8_t* rgb) {
  const std::uint8_t* last = counter_.Last();
  bool damped = false;
  for (const flash::PixelChange& change : changes) {
    const int cell = flash::CellOf(change.pixel);
    const bool overdoes = std::any_of(over.begin(), over.end(), [&](const flash::Transition& t) {
      return change.fired[t.kind] == t.direction && flash::RegionHolds(t.region, cell);
    });
    if (!overdoes) continue;
    damped = true;
    const std::size_t at = 3 * static_cast<std::size_t>(change.pixel);
    // The most of the change, in quarters, that makes no transition; none always does.
    for (int quarters = 3; quarters >= 0; --quarters) {
      std::uint8_t colour[3];
      for (int c = 0; c < 3; ++c) {
        colour[c] = static_cast<std::uint8_t>(
            (last[at + c] * (4 - quarters) + rgb[at + c] * quarters + 2) / 4);
      }
      const flash::PixelChange tried = counter_.ChangeOf(change.pixel, colour);
      if (quarters == 0 || (tried.fired[flash::General] < 0 && tried.fired[flash::Red] < 0)) {
        std::memcpy(out_.data() + at, colour, 3);
        break;
      }
    }
  }
  return damped;
}
