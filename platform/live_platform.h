#pragma once
#include <memory>

#include "platform/platform.h"

// The show in a real window with real sound, on the monotonic clock.
std::unique_ptr<Platform> MakeLivePlatform();
