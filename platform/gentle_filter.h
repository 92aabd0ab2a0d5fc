#pragma once
// The gentler mode: the picture as shown (320x200 RGB after the palette) passed on
// unchanged, but where it flashes often. There it is first eased towards its recent average
// (flash_smoothing.h); then the changes that would still make a region of the screen flash
// more than three times within a second, as the flash counter counts (flash_count.h), or
// come near it (flash::Margin), are blended towards what the pixels showed before, no
// further than keeps them from a transition, and catch up when the region may change again. It
// works on the display's 70 Hz frames, so a show that drops or repeats pictures is
// filtered alike.
//
// Near it means: a stricter count, over a longer window, both of the picture and of the
// picture as a scaler or a video encoder blends it. They mix neighbouring pixels in
// gamma-encoded values, where a dark pixel's swing too small to count becomes one that
// counts beside a bright neighbour; so the margin is also kept by each pixel mixed half
// and half with the brightest of its neighbours, as shown a frame before or to be shown.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/flash_count.h"
#include "platform/flash_smoothing.h"

class GentleFilter {
 public:
  GentleFilter();
  // The picture to show at display frame `frame` (later than the last) for the picture
  // `rgb`; valid until the next call.
  const std::uint8_t* Filter(const std::uint8_t* rgb, std::int64_t frame);
  // The last picture shown is the last one given: nothing waits to catch up.
  bool Settled() const { return settled_; }
  // The rule's count of what it showed.
  const flash::Counter& Counter() const { return counts_[Exact].counter; }

 private:
  // A count kept under its limit, and whether it counts the picture blended.
  struct Count {
    flash::Counter counter;
    bool blended;
  };
  enum { Exact, Near, NearBlended, Counts };

  // The picture `count` counts, of the picture shown.
  const std::uint8_t* Seen(const Count& count) const;
  void FindPartners(const std::uint8_t* rgb);
  void Blend(int pixel, const std::uint8_t* colour, std::uint8_t* blended) const;
  // Holds a pixel back from its colour in `rgb`; false when it was held so already.
  bool Damp(int pixel, const std::uint8_t* rgb);
  bool Quiet(int pixel, const std::uint8_t* colour) const;

  std::array<Count, Counts> counts_{{{flash::Counter(flash::Rule), false},
                                     {flash::Counter(flash::Margin), false},
                                     {flash::Counter(flash::Margin), true}}};
  FlashSmoothing smoothing_;
  std::vector<std::uint8_t> out_, blended_, partners_;
  bool settled_ = true;
};
