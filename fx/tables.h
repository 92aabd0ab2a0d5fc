#pragma once
// Tables built once at start-up: the rotozoomer's texture and step tables, the warp's
// wave tables and the green palette of the titles.

#include <array>
#include <cstddef>
#include <cstdint>

#include "gfx/buffers.h"
#include "gfx/palette.h"

using RotationTable = std::array<std::int16_t, 256>;
// A 16-bit phase plus a coordinate of the frame reaches any of these entries; the waves
// go on past entry 3999 by the same formulas, so they never tear.
inline constexpr std::size_t WarpTableLength = 65536 + FrameWidth;
using WarpTable = std::array<std::int16_t, WarpTableLength>;

extern RotationTable CosTable, SinTable, RowSinTable, RowCosTable;
extern WarpTable WarpTable1, WarpTable2, WarpTable3, WarpTable4, WarpTable5, WarpTable6;

// The texel of column u and row v holds u xor v; it fills all 65536 bytes of Buffer4.
inline Buffer& XorTexture = Buffer4;

constexpr Palette MakeTitleRamp() {
  Palette ramp{};
  for (int i = 0; i < 128; ++i) {
    const auto level = static_cast<std::uint8_t>(i / 2);
    ramp[3 * i + 1] = level;
    ramp[3 * (128 + i)] = level;
    ramp[3 * (128 + i) + 1] = 63;
    ramp[3 * (128 + i) + 2] = level;
  }
  return ramp;
}
// Black through green to white.
inline constexpr Palette TitleRamp = MakeTitleRamp();

// Greys: a pixel value shown as a grey of a quarter of its value (the mirror morph).
constexpr Palette MakeGreyRamp() {
  Palette ramp{};
  for (int i = 0; i < 768; ++i) ramp[i] = static_cast<std::uint8_t>(i / 3 / 4);
  return ramp;
}
inline constexpr Palette GreyRamp = MakeGreyRamp();

// Buffers must be allocated.
void BuildTables();
void BuildRotationTables();
