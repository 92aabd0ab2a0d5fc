/*
 * Fills the global tables that the effects read. BuildTables writes the xor texture through
 * XorTexture, which refers to Buffer4, so Buffer4 must point at a 65536-byte block first. It then
 * zeroes the rotozoomer's two scene counters and fills the 256-entry rotation tables and the six
 * warp tables. BuildRotationTables can also be called on its own.
 */
#include "fx/tables.h"

#include <cmath>
#include <numbers>

#include "show/scene_state.h"

RotationTable CosTable{}, SinTable{}, RowSinTable{}, RowCosTable{};
WarpTable WarpTable1{}, WarpTable2{}, WarpTable3{}, WarpTable4{}, WarpTable5{}, WarpTable6{};

namespace {

constexpr double pi = std::numbers::pi;

// Halves away from zero; the tables hold no value near a rounding boundary.
std::int16_t Round(double x) {
  // Rounds halves away from zero: -2.5 gives floor(3.0) = 3, then -3; 2.4 gives 2.
  const double magnitude = std::floor(std::fabs(x) + 0.5);
  return static_cast<std::int16_t>(x < 0 ? -magnitude : magnitude);
}

void BuildXorTexture() {
  // Column w % 256 xor row w / 256: w = 0x0305 gives 5 ^ 3 = 6.
  for (int w = 0; w < BlockSize; ++w)
    XorTexture[w] = static_cast<std::uint8_t>((w % 256) ^ (w / 256));
}

void BuildWarpTables() {
  for (std::size_t n = 0; n < WarpTableLength; ++n) {
    const auto i = static_cast<double>(n);
    // Tables 1 and 3 stay within ±20, tables 2 and 4 within ±80, table 5 within ±31 and table 6
    // within ±188. Each is sampled at every n, up to 65535 + FrameWidth.
    WarpTable1[n] = Round(std::cos(i / 80) * std::sin(i * pi / 220) * 20);
    WarpTable2[n] = Round(std::cos(i * pi / 350) * 50 + std::sin(i / 230) * 30);
    WarpTable3[n] = Round(std::cos(i / 30) * std::sin(i * pi / 120) * 20);
    WarpTable4[n] = Round(std::cos(i * pi / 150) * 50 + std::sin(i / 130) * 30);
    WarpTable5[n] = Round(std::sin(i * pi / 220) * pi * std::sin(i / 530) * 10);
    WarpTable6[n] = Round(std::cos(i * pi / 250) * pi * 50 + std::sin(i / 330) * 30);
  }
}

}  // namespace

void BuildRotationTables() {
  for (int i = 0; i < 256; ++i) {
    // theta = 2πi / 128, so the 256 entries cover two full turns: entry 32 is a quarter turn and
    // entry 64 a whole one. The row tables lead by an eighth of a turn.
    const double theta = 2 * i * pi / 128;
    CosTable[i] = Round(std::cos(theta) * 226);
    SinTable[i] = Round(std::sin(theta) * 256);
    RowSinTable[i] = Round(std::sin(theta + pi / 4) * 156 * 0.6);
    RowCosTable[i] = Round(std::cos(theta + pi / 4) * 256 * 0.6);
  }
}

void BuildTables() {
  BuildXorTexture();
  RotoClock = 0;
  RotoWarpOffset = 0;
  BuildRotationTables();
  BuildWarpTables();
}
