#pragma once
// Samples a 256x256 texture along a rotated, sheared and scaled grid of 80 x 100 points,
// onto every fourth pixel of every second row.

#include <cstdint>

#include "gfx/buffers.h"

// The grid point (sample column, row) anchored at the start point; set before each call.
extern std::uint16_t PivotColumn, PivotRow;

// Coordinates are 8.8 fixed point; only the low 8 bits of angle count. The texture is a
// 65536-byte block. Sample positions wrap modulo 65536 and are written only below
// WritableLength(dest).
void Rotozoom(std::uint16_t startU, std::uint16_t startV, std::uint16_t zoom, int angle,
              std::uint16_t destOffset, const std::uint8_t* texture, Buffer dest);
