#pragma once
// Scene variables that live from frame to frame and from scene to scene; start-up
// gives them their first values.

#include <cstdint>

extern bool LeaveFlag;
extern std::uint16_t FlashCounter;
extern std::uint16_t FrameIndex;
extern std::uint16_t RotoClock;
extern std::uint16_t RotoWarpOffset;
