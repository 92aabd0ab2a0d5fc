#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/platform.h"
#include "platform/show_clock.h"

// The window as the desktop shows it: its title and its icon (side x side RGBA pixels,
// rows from the top).
struct WindowLook {
  const char* title = "demo";
  int iconSide = 0;
  const std::uint8_t* iconPixels = nullptr;
};

struct LiveOptions {
  WindowLook look;
  bool window = false;           // a window of its own instead of the whole screen
  std::optional<Ticks> startAt;  // the show caught up with this moment, live from there
  bool keepWindow = false;       // open from one show to the next, when it plays again
  bool gentle = false;           // the picture through the gentle filter (gentle_filter.h)
  // The caption of what is shown in the colours of this DAC, nullptr for none; drawn over
  // the scaled picture. Empty: no captions.
  std::function<const char*(const std::uint8_t* dac)> caption;
};

// The show on the screen with real sound, on the monotonic clock.
std::unique_ptr<Platform> MakeLivePlatform(const LiveOptions& options);
