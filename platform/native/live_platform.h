#pragma once
#include <cstdint>
#include <memory>

#include "platform/platform.h"

// The window as the desktop shows it: its title and its icon (side x side RGBA pixels,
// rows from the top).
struct WindowLook {
  const char* title = "demo";
  int iconSide = 0;
  const std::uint8_t* iconPixels = nullptr;
};

// The show in a real window with real sound, on the monotonic clock.
std::unique_ptr<Platform> MakeLivePlatform(const WindowLook& look);
