#include "fx/warp.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "fx/wide_kernels.h"

#if WIDE_KERNELS_BUILT
#include <immintrin.h>
#endif

namespace {

// The scenes let the phase grow without wrapping it; taken modulo the table length it
// stays inside the tables, and the waves simply start over.
int Wave(const WarpTable& table, unsigned k, int i) {
  return table[(k + static_cast<unsigned>(i)) % table.size()];
}

// The source position of pixel x0 + i of row y is rowBase(y) + offsets[i], modulo 65536.
using ColumnOffsets = std::array<int, FrameWidth>;

void CopyColumnsWrapped(Buffer source, std::uint8_t* out, int base, const int* offsets, int count) {
  for (int i = 0; i < count; ++i) out[i] = source[(base + offsets[i]) & 0xFFFF];
}

void CopyRowPlain(Buffer source, std::uint8_t* out, int base, const ColumnOffsets& offsets,
                  int count, int lowest, int highest) {
  if (base + lowest < 0 || base + highest >= BlockSize) {
    return CopyColumnsWrapped(source, out, base, offsets.data(), count);
  }
  const std::uint8_t* from = source + base;
  for (int i = 0; i < count; ++i) out[i] = from[offsets[i]];
}

#if WIDE_KERNELS_BUILT
// Sixteen neighbouring columns of a gentle horizontal wave read within 32 neighbouring
// source bytes: two 16-byte loads and two byte shuffles fetch all sixteen. Groups that
// spread wider (steep waves, the crossed form) or that are not full go pixel by pixel.
constexpr int GroupWidth = 16;
constexpr std::uint8_t ShuffleZero = 0x80;

struct ShuffleGroup {
  bool fits;
  int lowest;
  alignas(16) std::array<std::uint8_t, GroupWidth> fromLow, fromHigh;
};
using ShufflePlan = std::array<ShuffleGroup, FrameWidth / GroupWidth>;

ShufflePlan PlanShuffles(const ColumnOffsets& offsets, int count) {
  ShufflePlan plan{};
  for (int first = 0; first + GroupWidth <= count; first += GroupWidth) {
    ShuffleGroup& group = plan[first / GroupWidth];
    const auto [lowest, highest] =
        std::minmax_element(offsets.begin() + first, offsets.begin() + first + GroupWidth);
    group.fits = *highest - *lowest < 2 * GroupWidth;
    group.lowest = *lowest;
    for (int i = 0; i < GroupWidth; ++i) {
      const int at = offsets[first + i] - *lowest;
      group.fromLow[i] = at < GroupWidth ? static_cast<std::uint8_t>(at) : ShuffleZero;
      group.fromHigh[i] =
          at >= GroupWidth ? static_cast<std::uint8_t>(at - GroupWidth) : ShuffleZero;
    }
  }
  return plan;
}

WIDE_KERNEL __m128i Load16(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

WIDE_KERNEL void CopyRowWide(Buffer source, std::uint8_t* out, int base,
                             const ColumnOffsets& offsets, int count, const ShufflePlan& plan) {
  for (int first = 0; first < count; first += GroupWidth) {
    const ShuffleGroup& group = plan[first / GroupWidth];
    const int start = base + group.lowest;
    if (group.fits && start >= 0 && start + 2 * GroupWidth <= BlockSize) {
      const __m128i low = _mm_shuffle_epi8(Load16(source + start), Load16(group.fromLow.data()));
      const __m128i high =
          _mm_shuffle_epi8(Load16(source + start + GroupWidth), Load16(group.fromHigh.data()));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + first), _mm_or_si128(low, high));
    } else {
      CopyColumnsWrapped(source, out + first, base, offsets.data() + first,
                         std::min(GroupWidth, count - first));
    }
  }
}
#endif

}  // namespace

void WarpBuffer(Buffer source, Buffer destination, int x0, int x1, int y0, int y1,
                const WarpTable& tx, const WarpTable& ty, WarpForm form, unsigned k) {
  x0 = std::max(x0, 0);
  x1 = std::min(x1, FrameWidth - 1);
  y0 = std::max(y0, 0);
  y1 = std::min(y1, FrameHeight - 1);
  if (x0 > x1 || y0 > y1) return;
  const bool separable = form == WarpForm::Separable;
  const int count = x1 - x0 + 1;
  ColumnOffsets offsets;
  for (int i = 0; i < count; ++i) {
    const int x = x0 + i;
    offsets[i] = separable ? x + Wave(tx, k, x) : x + FrameWidth * Wave(ty, k, x);
  }
  const auto [lowest, highest] = std::minmax_element(offsets.begin(), offsets.begin() + count);
#if WIDE_KERNELS_BUILT
  const bool wide = WideKernels();
  const ShufflePlan plan = wide ? PlanShuffles(offsets, count) : ShufflePlan{};
#endif
  for (int y = y0; y <= y1; ++y) {
    const int rowBase =
        separable ? (y + Wave(ty, k, y)) * FrameWidth : y * FrameWidth + Wave(tx, k, y);
    const int base = rowBase & 0xFFFF;
    std::uint8_t* out = destination + y * FrameWidth + x0;
#if WIDE_KERNELS_BUILT
    if (wide) {
      CopyRowWide(source, out, base, offsets, count, plan);
      continue;
    }
#endif
    CopyRowPlain(source, out, base, offsets, count, *lowest, *highest);
  }
}
