#pragma once
// The show's window icon, written at build time by demo-icon: side x side RGBA pixels.

#include <cstdint>

extern const int WindowIconSide;
extern const std::uint8_t WindowIconPixels[];
