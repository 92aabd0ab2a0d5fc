#include "platform/gentle_filter.h"

#include <algorithm>
#include <cstring>

namespace {

bool Quiet(const flash::PixelChange& change) {
  return change.fired[flash::General] < 0 && change.fired[flash::Red] < 0;
}

// The changes that make a transition over the limit.
struct Overdone {
  std::vector<flash::PixelChange> changes;
  std::vector<flash::Transition> over;

  Overdone(const flash::Counter& counter, const std::uint8_t* rgb, std::int64_t frame)
      : changes(counter.Changes(rgb)), over(counter.Transitions(changes, frame)) {
    std::erase_if(over, [](const flash::Transition& t) { return !t.over; });
  }
  bool Overdoes(std::size_t i) const {
    const int cell = flash::CellOf(changes[i].pixel);
    return std::any_of(over.begin(), over.end(), [&](const flash::Transition& t) {
      return changes[i].fired[t.kind] == t.direction && flash::RegionHolds(t.region, cell);
    });
  }
};

}  // namespace

GentleFilter::GentleFilter() : out_(flash::Pixels * 3, 0) {}

const std::uint8_t* GentleFilter::Filter(const std::uint8_t* rgb, std::int64_t frame) {
  std::memcpy(out_.data(), rgb, out_.size());
  // Each round holds back more pixels, and a pixel held at its last colour makes no
  // transition: the rounds end.
  for (;;) {
    const Overdone rule(rule_, out_.data(), frame), margin(margin_, out_.data(), frame);
    bool damped = false;
    // Both counters saw the same pixels change.
    for (std::size_t i = 0; i < rule.changes.size(); ++i) {
      if (!rule.Overdoes(i) && !margin.Overdoes(i)) continue;
      Damp(rule.changes[i].pixel, rgb);
      damped = true;
    }
    if (damped) continue;
    rule_.Sample(out_.data(), rule.changes, frame);
    margin_.Sample(out_.data(), margin.changes, frame);
    break;
  }
  settled_ = std::memcmp(out_.data(), rgb, out_.size()) == 0;
  return out_.data();
}

void GentleFilter::Damp(int pixel, const std::uint8_t* rgb) {
  const std::uint8_t* last = rule_.Last();
  const std::size_t at = 3 * static_cast<std::size_t>(pixel);
  // The most of the change, in quarters, that makes no transition; none always does.
  for (int quarters = 3; quarters >= 0; --quarters) {
    std::uint8_t colour[3];
    for (int c = 0; c < 3; ++c) {
      colour[c] = static_cast<std::uint8_t>(
          (last[at + c] * (4 - quarters) + rgb[at + c] * quarters + 2) / 4);
    }
    if (quarters == 0 ||
        (Quiet(rule_.ChangeOf(pixel, colour)) && Quiet(margin_.ChangeOf(pixel, colour)))) {
      std::memcpy(out_.data() + at, colour, 3);
      return;
    }
  }
}
