#include "fx/blur.h"

#include <array>
#include <cstdint>

// A pixel becomes (left + c) / 4, where left is the pixel just written and c, the sum of
// the other three neighbours, is known before the row starts. Nested floor divisions fold,
// floor((floor((m + a) / 4) + b) / 4) = floor((m + a + 4b) / 16), so a run of pixels
// follows from its left neighbour m and weighted sums of its c values alone: the
// serial chain shrinks to one step per run, and the rest is plain vector arithmetic.
namespace {

constexpr int GroupSize = 4;  // pixels whose weighted sums still fit 16 bits
constexpr int Groups = FrameWidth / GroupSize;
constexpr int GroupsPerRun = 4;

using RowSums = std::array<std::uint16_t, FrameWidth>;
using GroupStarts = std::array<std::uint16_t, Groups>;

// sums[4g + j] = c[4g] + 4 c[4g + 1] + ... + 4^j c[4g + j]; at most 85 * 765 = 65025.
void SumNeighbours(const std::uint8_t* above, const std::uint8_t* right, const std::uint8_t* below,
                   RowSums& sums) {
  for (int g = 0; g < Groups; ++g) {
    const int x = GroupSize * g;
    std::uint16_t sum = 0;
    for (int j = 0; j < GroupSize; ++j) {
      const int c = above[x + j] + right[x + j] + below[x + j];
      sum = static_cast<std::uint16_t>(sum + (c << (2 * j)));
      sums[x + j] = sum;
    }
  }
}

// The left neighbour of every group; returns the row's last pixel.
std::uint32_t ResolveChain(std::uint32_t left, const RowSums& sums, GroupStarts& starts) {
  for (int g = 0; g < Groups; g += GroupsPerRun) {
    std::uint64_t run = 0;
    starts[g] = static_cast<std::uint16_t>(left);
    for (int i = 0; i < GroupsPerRun; ++i) {
      run += static_cast<std::uint64_t>(sums[GroupSize * (g + i) + GroupSize - 1]) << (8 * i);
      const auto next = static_cast<std::uint32_t>((left + run) >> (8 * (i + 1)));
      if (i + 1 < GroupsPerRun)
        starts[g + i + 1] = static_cast<std::uint16_t>(next);
      else
        left = next;
    }
  }
  return left;
}

void WriteRow(const RowSums& sums, const GroupStarts& starts, std::uint8_t* row) {
  for (int g = 0; g < Groups; ++g) {
    const int x = GroupSize * g;
    for (int j = 0; j < GroupSize; ++j) {
      row[x + j] = static_cast<std::uint8_t>((starts[g] + sums[x + j]) >> (2 * j + 2));
    }
  }
}

}  // namespace

void BlurBuffer(Buffer buffer) {
  RowSums sums;
  GroupStarts starts;
  std::uint32_t left = buffer[BlockSize - 1];
  for (int y = 0; y < FrameHeight; ++y) {
    std::uint8_t* row = buffer + y * FrameWidth;
    const std::uint8_t* above = y == 0 ? buffer + BlockSize - FrameWidth : row - FrameWidth;
    SumNeighbours(above, row + 1, row + FrameWidth, sums);
    left = ResolveChain(left, sums, starts);
    WriteRow(sums, starts, row);
  }
}
