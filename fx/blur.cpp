#include "fx/blur.h"

#include <cstdint>

#include "fx/wide_kernels.h"

#if WIDE_KERNELS_BUILT
#include <immintrin.h>
#endif

namespace {

// Row 0's upper neighbours and pixel 0's left neighbour lie at the end of the block.
constexpr int AboveFirstRow = BlockSize - FrameWidth;

// Blurs positions first..last - 1, the upper neighbour aboveDistance away; returns the
// last pixel written, the left neighbour of the next one.
int BlurSpan(Buffer b, int first, int last, int aboveDistance, int left) {
  for (int p = first; p < last; ++p) {
    // The other three first: only the last addition and the shift wait for left.
    const int others = b[p + 1] + b[p + aboveDistance] + b[p + FrameWidth];
    left = (left + others) >> 2;
    b[p] = static_cast<std::uint8_t>(left);
  }
  return left;
}

void BlurBufferPlain(Buffer b) {
  const int left = BlurSpan(b, 0, FrameWidth, AboveFirstRow, b[BlockSize - 1]);
  BlurSpan(b, FrameWidth, FrameSize, -FrameWidth, left);
}

#if WIDE_KERNELS_BUILT
// A pixel becomes (m + c) / 4, m its left neighbour, just written, and c the sum of the
// other three, all known when its row starts. Nested floors fold,
// floor((floor((m + a) / 4) + b) / 4) = floor((m + a + 4b) / 16), so in a group of four
// pixels pixel j is (m + Tj) >> (2j + 2) with Tj = c0 + 4 c1 + ... + 4^j cj (at most
// 65025: 16-bit lanes), and the group's last pixel is the next group's m. Folding again
// over a run of four groups, m' = (m + T3 + 2^8 T3' + 2^16 T3'' + 2^24 T3''') >> 32: the
// serial chain is one addition and one shift per 16 pixels, the rest is lane arithmetic.

// In every 64-bit lane (one group), word j = Tj.
WIDE_KERNEL __m256i GroupSums(__m256i c) {
  const __m256i scale = _mm256_set1_epi64x(0x0040'0010'0004'0001);
  __m256i t = _mm256_mullo_epi16(c, scale);
  t = _mm256_add_epi64(t, _mm256_slli_epi64(t, 16));
  return _mm256_add_epi64(t, _mm256_slli_epi64(t, 32));
}

// The groups' m, in the low word of their lanes, joined to their sums: word j of a lane
// becomes (m + Tj) >> (2j + 2), a high multiply by 2^(14 - 2j).
WIDE_KERNEL __m256i GroupPixels(__m256i lefts, __m256i sums) {
  const __m256i spread = _mm256_setr_epi64x(0x0100'0100'0100'0100, 0x0908'0908'0908'0908,
                                            0x0100'0100'0100'0100, 0x0908'0908'0908'0908);
  const __m256i shrink = _mm256_set1_epi64x(0x0100'0400'1000'4000);
  return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_shuffle_epi8(lefts, spread), sums), shrink);
}

WIDE_KERNEL __m256i Words(__m256i bytes, bool high) {
  const __m256i zero = _mm256_setzero_si256();
  return high ? _mm256_unpackhi_epi8(bytes, zero) : _mm256_unpacklo_epi8(bytes, zero);
}

WIDE_KERNEL __m256i NeighbourSums(__m256i above, __m256i right, __m256i below, bool high) {
  return _mm256_add_epi16(_mm256_add_epi16(Words(above, high), Words(right, high)),
                          Words(below, high));
}

WIDE_KERNEL __m256i Load(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// 32 pixels a step. Unpacking bytes to words works within 128-bit halves: the low words
// hold groups 0, 1 | 4, 5, the high words groups 2, 3 | 6, 7, each half a run of 16
// pixels; packing back restores the order. `left` holds m in all four lanes.
WIDE_KERNEL __m256i BlurRowWide(const std::uint8_t* above, std::uint8_t* row,
                                const std::uint8_t* below, __m256i left) {
  const __m256i placeLow = _mm256_setr_epi64x(0, 8, 0, 8);
  const __m256i placeHigh = _mm256_setr_epi64x(16, 24, 16, 24);
  for (int x = 0; x < FrameWidth; x += 32) {
    const __m256i a = Load(above + x), r = Load(row + x + 1), b = Load(below + x);
    const __m256i sumsLow = GroupSums(NeighbourSums(a, r, b, false));
    const __m256i sumsHigh = GroupSums(NeighbourSums(a, r, b, true));
    // Each group's T3 weighted by 2^(8 k), k its place in the run, then totals over the
    // run: low (s0, s0 + s1), high (s0 + s1 + s2, s0 + s1 + s2 + s3).
    const __m256i weighedLow = _mm256_sllv_epi64(_mm256_srli_epi64(sumsLow, 48), placeLow);
    const __m256i weighedHigh = _mm256_sllv_epi64(_mm256_srli_epi64(sumsHigh, 48), placeHigh);
    const __m256i totalsLow = _mm256_add_epi64(weighedLow, _mm256_slli_si256(weighedLow, 8));
    const __m256i totalsHigh =
        _mm256_add_epi64(_mm256_add_epi64(weighedHigh, _mm256_slli_si256(weighedHigh, 8)),
                         _mm256_shuffle_epi32(totalsLow, 0xEE));
    // The chain: m of the second run, then of the next 32 pixels.
    const __m256i secondLeft =
        _mm256_srli_epi64(_mm256_add_epi64(left, _mm256_permute4x64_epi64(totalsHigh, 0x55)), 32);
    const __m256i runLefts = _mm256_blend_epi32(left, secondLeft, 0xF0);
    left = _mm256_srli_epi64(
        _mm256_add_epi64(secondLeft, _mm256_permute4x64_epi64(totalsHigh, 0xFF)), 32);
    // Each group's m from its run's m and the totals before it.
    const __m256i leftsLow = _mm256_srlv_epi64(
        _mm256_add_epi64(runLefts, _mm256_sub_epi64(totalsLow, weighedLow)), placeLow);
    const __m256i leftsHigh = _mm256_srlv_epi64(
        _mm256_add_epi64(runLefts, _mm256_sub_epi64(totalsHigh, weighedHigh)), placeHigh);
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(row + x),
        _mm256_packus_epi16(GroupPixels(leftsLow, sumsLow), GroupPixels(leftsHigh, sumsHigh)));
  }
  return left;
}

WIDE_KERNEL void BlurBufferWide(Buffer b) {
  __m256i left = _mm256_set1_epi64x(b[BlockSize - 1]);
  for (int y = 0; y < FrameHeight; ++y) {
    std::uint8_t* row = b + y * FrameWidth;
    const std::uint8_t* above = y == 0 ? b + AboveFirstRow : row - FrameWidth;
    left = BlurRowWide(above, row, row + FrameWidth, left);
  }
}
#endif

}  // namespace

void BlurBuffer(Buffer buffer) {
#if WIDE_KERNELS_BUILT
  if (WideKernels()) return BlurBufferWide(buffer);
#endif
  BlurBufferPlain(buffer);
}
