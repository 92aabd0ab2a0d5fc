#include "tools/render/luma_fit.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Whether luma with a block's colour difference decodes to red, green and blue that may
// clip: within a unit of 0 or 255 counts, for the rounding of these sums (in 32nds).
bool Clips(std::int16_t luma, std::int16_t b, std::int16_t r) {
  const auto y = static_cast<std::int16_t>(37 * (luma - 16) + 16);
  const auto out = [](int channel) { return channel < 32 || channel > 255 * 32 - 32; };
  return out(y + 57 * r) || out(y - 7 * b - 17 * r) || out(y + 68 * b);
}

#if defined(__SSE2__)

// The same sums, eight pixels at a time in 16-bit lanes (none of them overflows 16 bits).
__m128i Lanes(int value) {
  return _mm_set1_epi16(static_cast<std::int16_t>(value));
}

// What four blocks (each in two lanes, for its two pixels in a row) give their pixels: the
// rounded move of the luma before the pixel's own part is taken off, and the range of the
// pixel's luma sum (37 * (luma - 16) + 16) that no channel clips in.
struct BlockTerms {
  __m128i move, lowest, highest;
};

BlockTerms Terms(__m128i cb, __m128i cr) {
  const __m128i b = _mm_sub_epi16(cb, Lanes(128)), r = _mm_sub_epi16(cr, Lanes(128));
  const __m128i red = _mm_mullo_epi16(r, Lanes(57));
  const __m128i green =
      _mm_sub_epi16(_mm_setzero_si128(),
                    _mm_add_epi16(_mm_mullo_epi16(b, Lanes(7)), _mm_mullo_epi16(r, Lanes(17))));
  const __m128i blue = _mm_mullo_epi16(b, Lanes(68));
  const __m128i least = _mm_min_epi16(_mm_min_epi16(red, green), blue);
  const __m128i most = _mm_max_epi16(_mm_max_epi16(red, green), blue);
  const __m128i move = _mm_add_epi16(
      _mm_add_epi16(_mm_mullo_epi16(cb, Lanes(35)), _mm_mullo_epi16(cr, Lanes(23))), Lanes(32));
  return {move, _mm_sub_epi16(Lanes(32), least), _mm_sub_epi16(Lanes(255 * 32 - 32), most)};
}

// Eight pixels' fitted luma in 16-bit lanes, not yet clamped.
__m128i Fit(const std::uint32_t* pixels, const BlockTerms& terms) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 4));
  const __m128i own = _mm_packs_epi32(_mm_srli_epi32(a, 16), _mm_srli_epi32(b, 16));
  const __m128i low = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                                      _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
  const __m128i cb = _mm_srli_epi16(low, 8), cr = _mm_and_si128(low, Lanes(0xFF));
  const __m128i mine =
      _mm_add_epi16(_mm_mullo_epi16(cb, Lanes(35)), _mm_mullo_epi16(cr, Lanes(23)));
  const __m128i fitted = _mm_sub_epi16(own, _mm_srai_epi16(_mm_sub_epi16(terms.move, mine), 6));
  const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(own, Lanes(37)), Lanes(16 - 37 * 16));
  const __m128i clips =
      _mm_or_si128(_mm_cmplt_epi16(sum, terms.lowest), _mm_cmpgt_epi16(sum, terms.highest));
  return _mm_or_si128(_mm_and_si128(clips, own), _mm_andnot_si128(clips, fitted));
}

// Sixteen pixels of a row, clamped to bytes as they are packed.
void FitSixteen(const std::uint32_t* pixels, const BlockTerms& left, const BlockTerms& right,
                std::uint8_t* luma) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(luma),
                   _mm_packus_epi16(Fit(pixels, left), Fit(pixels + 8, right)));
}

// Sixteen pixels' own luma.
void OwnSixteen(const std::uint32_t* pixels, std::uint8_t* luma) {
  const auto own = [pixels](int at) {
    return _mm_packs_epi32(
        _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + at)), 16),
        _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + at + 4)), 16));
  };
  _mm_storeu_si128(reinterpret_cast<__m128i*>(luma), _mm_packus_epi16(own(0), own(8)));
}

// Whether each of eight blocks is of one colour, its pixels the same in both rows: then
// their luma is their own. Most of a still picture's blocks are.
bool OneColourEach(const std::uint32_t* top, const std::uint32_t* bottom) {
  __m128i same = _mm_set1_epi32(-1);
  for (int at = 0; at < 16; at += 4) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + at));
    same = _mm_and_si128(same, _mm_cmpeq_epi32(pixels, _mm_shuffle_epi32(pixels, 0xB1)));
    if (bottom != nullptr) {
      same = _mm_and_si128(
          same,
          _mm_cmpeq_epi32(pixels, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + at))));
    }
  }
  return _mm_movemask_epi8(same) == 0xFFFF;
}

// Eight blocks at a time; returns how many blocks are done.
std::size_t FitEightBlocksAtATime(const std::uint32_t* top, const std::uint32_t* bottom,
                                  const std::uint8_t* cb, const std::uint8_t* cr,
                                  std::size_t blocks, std::uint8_t* topLuma,
                                  std::uint8_t* bottomLuma) {
  std::size_t k = 0;
  for (; k + 8 <= blocks; k += 8) {
    const std::uint32_t* first = top + 2 * k;
    const std::uint32_t* second = bottom != nullptr ? bottom + 2 * k : nullptr;
    if (OneColourEach(first, second)) {
      OwnSixteen(first, topLuma + 2 * k);
      if (second != nullptr) OwnSixteen(first, bottomLuma + 2 * k);
      continue;
    }
    const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + k)),
                                        _mm_setzero_si128());
    const __m128i r = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + k)),
                                        _mm_setzero_si128());
    const BlockTerms left = Terms(_mm_unpacklo_epi16(b, b), _mm_unpacklo_epi16(r, r));
    const BlockTerms right = Terms(_mm_unpackhi_epi16(b, b), _mm_unpackhi_epi16(r, r));
    FitSixteen(first, left, right, topLuma + 2 * k);
    if (second != nullptr) FitSixteen(second, left, right, bottomLuma + 2 * k);
  }
  return k;
}

#endif

}  // namespace

// A pixel's luma, shown with its block's colour difference, moves by the mean over R, G and
// B of what the shared Cb and Cr move them (in BT.709, 0.5437 and 0.3607 units of luma per
// unit, here out of 64): the least squared error, unclipped. Clipping only brings a channel
// nearer, so the pixel is never further from its colour than with its own luma, unless its
// own luma clips (nearer still): then it keeps it.
std::uint8_t LumaForBlockChroma(std::uint32_t pixel, std::int16_t blockCb, std::int16_t blockCr) {
  const auto own = static_cast<std::int16_t>(pixel >> 16 & 0xFF);
  const auto cb = static_cast<std::int16_t>(pixel >> 8 & 0xFF);
  const auto cr = static_cast<std::int16_t>(pixel & 0xFF);
  const auto moved =
      static_cast<std::int16_t>((35 * (blockCb - cb) + 23 * (blockCr - cr) + 32) >> 6);
  const auto fitted = static_cast<std::int16_t>(std::clamp<int>(own - moved, 0, 255));
  const auto b = static_cast<std::int16_t>(blockCb - 128);
  const auto r = static_cast<std::int16_t>(blockCr - 128);
  return static_cast<std::uint8_t>(Clips(own, b, r) ? own : fitted);
}

void FitLumaToBlockChroma(const std::uint32_t* top, const std::uint32_t* bottom,
                          const std::uint8_t* cb, const std::uint8_t* cr, std::size_t blocks,
                          std::uint8_t* topLuma, std::uint8_t* bottomLuma) {
  std::size_t k = 0;
#if defined(__SSE2__)
  k = FitEightBlocksAtATime(top, bottom, cb, cr, blocks, topLuma, bottomLuma);
#endif
  for (; k < blocks; ++k) {
    for (std::size_t x = 2 * k; x < 2 * k + 2; ++x) {
      topLuma[x] = LumaForBlockChroma(top[x], cb[k], cr[k]);
      if (bottom != nullptr) bottomLuma[x] = LumaForBlockChroma(bottom[x], cb[k], cr[k]);
    }
  }
}
