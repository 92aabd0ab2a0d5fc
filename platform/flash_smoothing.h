#pragma once
// The first step of the gentle mode: where the show's own picture flashes often (five
// transitions within a second or more, by the rule's count of it), the picture is eased
// towards its average over the last fraction of a second, so that bands and flashes
// passing through an area soften into a steady, dimmer motion instead of being held back
// whole. Elsewhere it is the show's, to the bit. The ease comes in and goes out over half a
// second, and across the screen from one cell of the counter's grid to the next without a
// seam. All in whole numbers, so every machine makes the same picture.

#include <cstdint>
#include <vector>

#include "platform/flash_count.h"

class FlashSmoothing {
 public:
  FlashSmoothing();
  // The eased picture of `rgb` (320x200 RGB) at display frame `frame`; valid until the
  // next call. It is `rgb` itself where nothing is eased.
  const std::uint8_t* Ease(const std::uint8_t* rgb, std::int64_t frame);

 private:
  void Heat(std::int64_t frame);

  flash::Counter shown_;                // the show's own picture
  std::vector<std::uint16_t> average_;  // per channel, in 256ths of a level
  std::vector<int> cellWeight_;         // 0 (the show's) to 256 (the average)
  std::vector<std::uint8_t> eased_;
  bool averaged_ = false;
};
