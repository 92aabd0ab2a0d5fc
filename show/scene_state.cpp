/*
 * Defines the shared scene variables, each starting at zero or false.
 */
#include "show/scene_state.h"

bool LeaveFlag = false;
std::uint16_t FlashCounter = 0;
std::uint16_t FrameIndex = 0;
std::uint16_t RotoClock = 0;
std::uint16_t RotoWarpOffset = 0;
