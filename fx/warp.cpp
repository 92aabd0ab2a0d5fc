/*
 * Bends a rectangle of the frame using two wave tables read at phase k. WarpBuffer clamps the
 * rectangle, and PlanWarp turns the waves into one source offset per column and one source base
 * per row. WarpPlain or WarpWide then copies each pixel from base plus offset, modulo 65536. In
 * the separable form, columns shift sideways by tx and rows up or down by ty. In the other form,
 * each column moves vertically by ty and each row sideways by tx. Both copiers read directly where
 * no read can leave the block and wrap each read otherwise.
 */
#include "fx/warp.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "fx/wide_kernels.h"

#if WIDE_KERNELS_BUILT
#include <immintrin.h>
#endif

namespace {

// k + i reaches at most 65535 + 319, the last entry of a WarpTableLength table, for any frame
// coordinate i.
int Wave(const WarpTable& table, std::uint16_t k, int i) {
  return table[k + static_cast<std::size_t>(i)];
}

// Pixel x0 + i of row y reads source position rowBase[y] + offsets[i], modulo 65536.
struct WarpPlan {
  Buffer source, destination;
  int x0, count, y0, y1;
  std::array<int, FrameWidth> offsets;
  std::array<int, FrameHeight> rowBase;
};

WarpPlan PlanWarp(Buffer source, Buffer destination, int x0, int x1, int y0, int y1,
                  const WarpTable& tx, const WarpTable& ty, WarpForm form, std::uint16_t k) {
  // Only offsets[0..count) and rowBase[y0..y1] are filled; the copiers read no others.
  WarpPlan plan{source, destination, x0, x1 - x0 + 1, y0, y1};
  const bool separable = form == WarpForm::Separable;
  for (int i = 0; i < plan.count; ++i) {
    const int x = x0 + i;
    // Separable: x = 10 with a wave of 3 reads column 13. Otherwise x + 320 * wave reads the same
    // column a wave's worth of rows away.
    plan.offsets[i] = separable ? x + Wave(tx, k, x) : x + FrameWidth * Wave(ty, k, x);
  }
  for (int y = y0; y <= y1; ++y) {
    const int base =
        separable ? (y + Wave(ty, k, y)) * FrameWidth : y * FrameWidth + Wave(tx, k, y);
    // The base is kept in 0..65535: y = 0 with a separable wave of -2 gives -640 & 0xFFFF = 64896.
    // Offsets can still be negative, so base plus offset may leave the block.
    plan.rowBase[y] = base & 0xFFFF;
  }
  return plan;
}

std::uint8_t* RowOut(const WarpPlan& plan, int y) {
  return plan.destination + y * FrameWidth + plan.x0;
}

void CopyColumnsWrapped(const WarpPlan& plan, int y, int first, int count) {
  std::uint8_t* out = RowOut(plan, y);
  for (int i = first; i < first + count; ++i) {
    // The mask keeps every read inside the source block, whatever base and offset sum to.
    out[i] = plan.source[(plan.rowBase[y] + plan.offsets[i]) & 0xFFFF];
  }
}

void WarpPlain(const WarpPlan& plan) {
  const auto [lowest, highest] =
      std::minmax_element(plan.offsets.begin(), plan.offsets.begin() + plan.count);
  for (int y = plan.y0; y <= plan.y1; ++y) {
    const int base = plan.rowBase[y];
    // The row's extreme offsets decide it: if neither end leaves 0..65535, no read in between
    // needs wrapping.
    if (base + *lowest < 0 || base + *highest >= BlockSize) {
      CopyColumnsWrapped(plan, y, 0, plan.count);
      continue;
    }
    const std::uint8_t* from = plan.source + base;
    std::uint8_t* out = RowOut(plan, y);
    for (int i = 0; i < plan.count; ++i) out[i] = from[plan.offsets[i]];
  }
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
using Shuffles = std::array<ShuffleGroup, FrameWidth / GroupWidth>;

Shuffles PlanShuffles(const WarpPlan& plan) {
  Shuffles shuffles{};
  // Only full groups are planned. A trailing partial group keeps the zeroed fits = false: with
  // count 300, group 18 covers the last 12 columns and is copied pixel by pixel, so the 16-byte
  // store never passes count.
  for (int first = 0; first + GroupWidth <= plan.count; first += GroupWidth) {
    ShuffleGroup& group = shuffles[first / GroupWidth];
    const auto [lowest, highest] = std::minmax_element(plan.offsets.begin() + first,
                                                       plan.offsets.begin() + first + GroupWidth);
    // A spread under 32 puts every offset inside the two 16-byte loads that start at the lowest
    // one.
    group.fits = *highest - *lowest < 2 * GroupWidth;
    group.lowest = *lowest;
    for (int i = 0; i < GroupWidth; ++i) {
      const int at = plan.offsets[first + i] - *lowest;
      // A shuffle index with its high bit set yields zero, so each lane takes its byte from
      // exactly one load and the OR at the store merges them.
      group.fromLow[i] = at < GroupWidth ? static_cast<std::uint8_t>(at) : ShuffleZero;
      group.fromHigh[i] =
          at >= GroupWidth ? static_cast<std::uint8_t>(at - GroupWidth) : ShuffleZero;
    }
  }
  return shuffles;
}

WIDE_KERNEL __m128i Load16(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

WIDE_KERNEL void WarpWide(const WarpPlan& plan) {
  const Shuffles shuffles = PlanShuffles(plan);
  for (int y = plan.y0; y <= plan.y1; ++y) {
    std::uint8_t* out = RowOut(plan, y);
    for (int first = 0; first < plan.count; first += GroupWidth) {
      const ShuffleGroup& group = shuffles[first / GroupWidth];
      const int start = plan.rowBase[y] + group.lowest;
      // The loads are not masked, so a group whose 32 bytes would start below 0 or run past the
      // block also falls back to wrapped reads.
      if (!group.fits || start < 0 || start + 2 * GroupWidth > BlockSize) {
        CopyColumnsWrapped(plan, y, first, std::min(GroupWidth, plan.count - first));
        continue;
      }
      const std::uint8_t* from = plan.source + start;
      const __m128i low = _mm_shuffle_epi8(Load16(from), Load16(group.fromLow.data()));
      const __m128i high =
          _mm_shuffle_epi8(Load16(from + GroupWidth), Load16(group.fromHigh.data()));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + first), _mm_or_si128(low, high));
    }
  }
}
#endif

}  // namespace

void WarpBuffer(Buffer source, Buffer destination, int x0, int x1, int y0, int y1,
                const WarpTable& tx, const WarpTable& ty, WarpForm form, std::uint16_t k) {
  // Clamps the rectangle to the frame; if nothing is left, nothing is written.
  x0 = std::max(x0, 0);
  x1 = std::min(x1, FrameWidth - 1);
  y0 = std::max(y0, 0);
  y1 = std::min(y1, FrameHeight - 1);
  if (x0 > x1 || y0 > y1) return;
  const WarpPlan plan = PlanWarp(source, destination, x0, x1, y0, y1, tx, ty, form, k);
#if WIDE_KERNELS_BUILT
  if (WideKernels()) return WarpWide(plan);
#endif
  WarpPlain(plan);
}
