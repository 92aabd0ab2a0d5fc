/*
 * Draws one rotozoomer frame by stepping 8.8 fixed-point texture coordinates across a grid. The
 * angle picks four table entries, each scaled by zoom into a step: du, dv per grid column and
 * rowDu, rowDv per grid row. The start is moved back by the pivot's steps. Each of the 100 grid
 * rows first computes its 80 texel offsets, then writes them four bytes apart from its row start.
 * The rows are two frame rows apart from destOffset, all modulo 65536.
 */
#include "fx/rotozoom.h"

#include <array>

#include "fx/tables.h"

std::uint16_t PivotColumn = 0, PivotRow = 0;

namespace {

constexpr int GridColumns = 80;
constexpr int GridRows = 100;
constexpr int SampleStep = 4;
constexpr int GridRowStep = 2 * FrameWidth;

// zoom * entry / 256, truncated toward zero, kept modulo 65536.
std::uint16_t Step(std::uint16_t zoom, std::int16_t entry) {
  // Division truncates toward zero before the cast wraps: zoom 600 with entry -256 gives -600,
  // stored as 64936, which still subtracts 600 once added modulo 65536.
  return static_cast<std::uint16_t>(static_cast<std::int32_t>(zoom) * entry / 256);
}

// Texture row v div 256, column u div 256.
std::uint16_t TexelOffset(std::uint16_t u, std::uint16_t v) {
  // The high byte of v selects the texture row, the high byte of u the column: u = 0x1234, v =
  // 0x5678 gives offset 0x5612.
  return static_cast<std::uint16_t>((v & 0xFF00) | (u >> 8));
}

}  // namespace

void Rotozoom(std::uint16_t startU, std::uint16_t startV, std::uint16_t zoom, int angle,
              std::uint16_t destOffset, const std::uint8_t* texture, Buffer dest) {
  const int a = angle & 0xFF;
  const std::uint16_t du = Step(zoom, SinTable[a]), dv = Step(zoom, CosTable[a]);
  const std::uint16_t rowDu = Step(zoom, RowCosTable[a]), rowDv = Step(zoom, RowSinTable[a]);
  auto rowU = static_cast<std::uint16_t>(startU - du * PivotColumn - rowDu * PivotRow);
  auto rowV = static_cast<std::uint16_t>(startV - dv * PivotColumn - rowDv * PivotRow);
  const int writable = WritableLength(dest);
  std::array<std::uint16_t, GridColumns> texelOffsets;
  for (int r = 0; r < GridRows; ++r) {
    // The running sums of the steps, written as products so that they vectorise.
    for (int s = 0; s < GridColumns; ++s) {
      // Sample s sits s + 1 steps from the row's start, so the first sample is already one step
      // in.
      const auto u = static_cast<std::uint16_t>(rowU + du * (s + 1));
      const auto v = static_cast<std::uint16_t>(rowV + dv * (s + 1));
      texelOffsets[s] = TexelOffset(u, v);
    }
    // r reaches 99, so GridRowStep * r reaches 63360; adding destOffset can pass 65535 and wraps
    // here.
    const auto rowStart = static_cast<std::uint16_t>(destOffset + GridRowStep * r);
    // rowStart is promoted to int, so this sum does not wrap. The last sample is 316 bytes past
    // rowStart; when even it lies below writable, the whole row is written directly. Otherwise
    // each position wraps on its own and is checked against writable.
    if (rowStart + SampleStep * (GridColumns - 1) < writable) {
      std::uint8_t* out = dest + rowStart;
      for (int s = 0; s < GridColumns; ++s) out[SampleStep * s] = texture[texelOffsets[s]];
    } else {
      for (int s = 0; s < GridColumns; ++s) {
        const auto position = static_cast<std::uint16_t>(rowStart + SampleStep * s);
        if (position < writable) dest[position] = texture[texelOffsets[s]];
      }
    }
    rowU = static_cast<std::uint16_t>(rowU + rowDu);
    rowV = static_cast<std::uint16_t>(rowV + rowDv);
  }
}
