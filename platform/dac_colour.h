#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// A 6-bit DAC level as an 8-bit colour component: v * 255 / 63, rounded.
constexpr std::uint8_t DacLevelToByte(std::uint8_t level) {
  return static_cast<std::uint8_t>(((level & 0x3F) * 255 + 31) / 63);
}

// The other way: an 8-bit colour component as the nearest DAC level, v * 63 / 255 rounded.
constexpr std::uint8_t ByteToDacLevel(std::uint8_t byte) {
  return static_cast<std::uint8_t>((byte * 63 + 127) / 255);
}

// Palette indices as RGB bytes through the DAC's 256 colours (red, green, blue levels).
inline void PaletteToRgb(const std::uint8_t* indices, std::size_t count, const std::uint8_t* dac,
                         std::uint8_t* rgb) {
  std::array<std::uint8_t, 256 * 3> colours;
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = DacLevelToByte(dac[i]);
  for (std::size_t p = 0; p < count; ++p) std::memcpy(rgb + 3 * p, &colours[3 * indices[p]], 3);
}
