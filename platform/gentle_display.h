#pragma once
// The gentle filter (gentle_filter.h) as a 70 Hz display shows the show's pictures: a
// picture is looked at from the first refresh at or after it is put up, and the filter
// looks again at every refresh until it has caught up with it. One piece serves the
// virtual clock, which knows at once how long each picture stays, and a live clock, which
// learns it as it goes.

#include <cstdint>
#include <vector>

#include "platform/gentle_filter.h"
#include "platform/show_clock.h"

class GentleDisplay {
 public:
  // The show's picture `rgb` (320x200 RGB) is up from `from` until `to`: calls
  // shown(filtered, start, end) for each filtered picture on display meanwhile. A picture
  // put up and replaced between two refreshes is never seen.
  template <class Sink>
  void Shown(const std::uint8_t* rgb, Ticks from, Ticks to, Sink&& shown) {
    for (Ticks start = from; start < to;) {
      const std::int64_t frame = FrameAt(start);
      const Ticks next = (frame + 1) * TicksPerRetrace;
      if (frame > last_ && frame * TicksPerRetrace < to) Filter(rgb, frame);
      const Ticks end = filter_.Settled() || next >= to ? to : next;
      shown(out_, start, end);
      start = end;
    }
    due_ = !filter_.Settled();
  }
  // Live: what to show at `now` of the picture `rgb`, new or not, or null where the
  // display has already taken a picture at the refresh it would be seen at (then it is
  // due at the next one, and the last filtered picture stays).
  const std::uint8_t* ShowAt(const std::uint8_t* rgb, Ticks now) {
    const std::int64_t frame = FrameAt(now);
    due_ = frame <= last_;
    if (due_) return nullptr;
    Filter(rgb, frame);
    due_ = !filter_.Settled();
    return out_;
  }
  // Live: the picture last given is to be looked at again at the next refresh; the display
  // had taken one already, or the filter still holds part of it back.
  bool Due() const { return due_; }
  // The moment of the next refresh the display may take a picture at.
  Ticks NextRefresh() const { return (last_ + 1) * TicksPerRetrace; }
  // The picture filtered last.
  const std::uint8_t* Last() const { return out_; }

 private:
  // The refresh a picture put up at `at` is first seen at.
  static std::int64_t FrameAt(Ticks at) { return (at + TicksPerRetrace - 1) / TicksPerRetrace; }
  void Filter(const std::uint8_t* rgb, std::int64_t frame) {
    out_ = filter_.Filter(rgb, frame);
    last_ = frame;
  }

  static const std::uint8_t* Black() {
    static const std::vector<std::uint8_t> black(flash::Pixels * 3, 0);
    return black.data();
  }

  GentleFilter filter_;
  const std::uint8_t* out_ = Black();  // before the first refresh
  std::int64_t last_ = -1;
  bool due_ = false;
};
