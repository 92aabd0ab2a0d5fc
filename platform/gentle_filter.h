#pragma once
// The gentler mode: the picture as shown (320x200 RGB after the palette) passed on
// unchanged, but for the changes that would make a region of the screen flash more than
// three times within a second, as the flash counter counts (flash_count.h), or come near
// it (flash::Margin, so that a lossy video of the result is still under it). Those pixels
// are blended towards what they showed before, no further than keeps them from a
// transition, and catch up when the region may change again. It works on the display's
// 70 Hz frames, so a show that drops or repeats pictures is filtered alike.

#include <cstdint>
#include <vector>

#include "platform/flash_count.h"

class GentleFilter {
 public:
  GentleFilter();
  // The picture to show at display frame `frame` (later than the last) for the picture
  // `rgb`; valid until the next call.
  const std::uint8_t* Filter(const std::uint8_t* rgb, std::int64_t frame);
  // The last picture shown is the last one given: nothing waits to catch up.
  bool Settled() const { return settled_; }
  // The rule's count of what it showed.
  const flash::Counter& Counter() const { return rule_; }

 private:
  // Holds a pixel back from its colour in `rgb`.
  void Damp(int pixel, const std::uint8_t* rgb);

  flash::Counter rule_{flash::Rule}, margin_{flash::Margin};
  std::vector<std::uint8_t> out_;
  bool settled_ = true;
};
