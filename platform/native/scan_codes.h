#pragma once
#include <SDL.h>

#include <cstdint>

// The PC set-1 make code of an SDL key (0 when it has none); extended keys set extended.
std::uint8_t SetOneScanCode(SDL_Scancode key, bool& extended);
