#pragma once
// The gentle filter on the virtual clock: the screen as a 70 Hz display shows it, filtered,
// in the form every writer takes.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gentle_filter.h"
#include "tools/render/screen_picture.h"

class GentleScreen {
 public:
  // Calls shown(picture, from, to) for each filtered picture on display while `in` is:
  // the filter looks at every refresh until it has caught up with the picture.
  template <class Sink>
  void Shown(const ShownScreen& in, Ticks from, Ticks to, Sink&& shown) {
    std::int64_t frame = (from + TicksPerRetrace - 1) / TicksPerRetrace;
    for (Ticks start = from; start < to; ++frame) {
      const Ticks next = (frame + 1) * TicksPerRetrace;
      // A picture shown between two refreshes is never seen.
      if (frame * TicksPerRetrace < to) Filter(in, frame);
      const Ticks end = filter_.Settled() || next >= to ? to : next;
      shown(Picture(), start, end);
      start = end;
    }
  }

 private:
  void Filter(const ShownScreen& in, std::int64_t frame);
  ShownScreen Picture() const { return {nullptr, nullptr, version_, out_.data()}; }

  GentleFilter filter_;
  std::vector<std::uint8_t> rgb_ = std::vector<std::uint8_t>(flash::Pixels * 3);
  std::vector<std::uint8_t> out_ = std::vector<std::uint8_t>(flash::Pixels * 3);
  std::optional<std::uint64_t> inVersion_;
  std::uint64_t version_ = 1;
};
