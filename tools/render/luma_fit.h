#pragma once
// In 4:2:0 the four pixels of a 2x2 block share one colour difference sample, their mean.
// Near a colour edge that shifts each pixel's red, green and blue; the pixel's luma can take
// up the shift, so that the edge keeps its light. Pixels are packed video colours: Y, Cb, Cr
// in the low three bytes, from the high byte down; the top byte is zero.

#include <cstddef>
#include <cstdint>

// The fitted luma of a pixel shown with its block's colour difference.
std::uint8_t LumaForBlockChroma(std::uint32_t pixel, std::int16_t blockCb, std::int16_t blockCr);

// The fitted luma of a pair of rows whose blocks k, pixels 2k and 2k+1 of both rows, share
// cb[k] and cr[k]; `bottom` null for a pair of equal rows, whose luma is written once.
void FitLumaToBlockChroma(const std::uint32_t* top, const std::uint32_t* bottom,
                          const std::uint8_t* cb, const std::uint8_t* cr, std::size_t blocks,
                          std::uint8_t* topLuma, std::uint8_t* bottomLuma);
