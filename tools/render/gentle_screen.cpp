/*
 * Filters the screen for a frame, redoing RGB only on a new input version and bumping version_
 * only when the output changes.
 */
#include "tools/render/gentle_screen.h"

#include <cstring>

void GentleScreen::Filter(const ShownScreen& in, std::int64_t frame) {
  if (inVersion_ != in.version) {
    inVersion_ = in.version;
    ScreenRgb(in, rgb_.data());
  }
  const std::uint8_t* out = filter_.Filter(rgb_.data(), frame);
  if (std::memcmp(out, out_.data(), out_.size()) == 0) return;
  std::memcpy(out_.data(), out, out_.size());
  ++version_;
}
