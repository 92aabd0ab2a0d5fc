#pragma once
// The fixed facts of the picture format, shared by the decoder and the tools that
// write pictures, so that both read the format the same way.

#include <cstdint>

#include "gfx/buffers.h"

// Bytes 0-2 of a header are free; byte 3 is the format code.
inline constexpr int PictureHeaderSize = 4;
inline constexpr int PictureFormatCount = 10;  // codes of 10 or more are a header alone
inline constexpr int PaletteBytes = 768;
// What every read past the end of a file yields.
inline constexpr std::uint8_t EndOfFileByte = 26;

enum class PixelCoding { MarkerRuns, ThresholdRuns, Raw };

constexpr PixelCoding FormatCoding(int format) {
  if (format < 4) return PixelCoding::MarkerRuns;
  if (format < 8) return PixelCoding::ThresholdRuns;
  return PixelCoding::Raw;
}

constexpr bool FormatHasPalette(int format) {
  return format == 0 || format == 1 || format == 4 || format == 5 || format == 8;
}

constexpr bool FormatInColumns(int format) {
  return format < 8 && format % 2 == 1;
}

// Column order fills column 0 from top to bottom, then column 1, and so on.
constexpr int ColumnOrderPosition(int n) {
  return (n % FrameHeight) * FrameWidth + n / FrameHeight;
}

// A marker run: the marker, `extraMarkers` more of it, the length byte, the value.
constexpr int MarkerRunBonus = 4;  // runs of ordinary values are never shorter
// Lengths count modulo 65536, however many extra markers there are.
constexpr std::uint16_t MarkerRunLength(std::uint32_t extraMarkers, std::uint8_t marker,
                                        std::uint8_t lengthByte, std::uint8_t value) {
  const std::uint32_t bonus = value != marker ? MarkerRunBonus : 0;
  return static_cast<std::uint16_t>(extraMarkers * marker + lengthByte + bonus);
}

// A threshold run: a byte at or above the threshold, then the value.
constexpr int ThresholdRunBonus = 3;
constexpr int ThresholdRunLength(std::uint8_t lengthByte, std::uint8_t threshold,
                                 std::uint8_t value) {
  const int bonus = value < threshold ? ThresholdRunBonus : 0;
  return lengthByte - threshold + bonus;
}
