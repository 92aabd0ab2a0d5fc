#pragma once
#include <cstdint>

// A 6-bit DAC level as an 8-bit colour component: v * 255 / 63, rounded.
constexpr std::uint8_t DacLevelToByte(std::uint8_t level) {
  return static_cast<std::uint8_t>(((level & 0x3F) * 255 + 31) / 63);
}

// The other way: an 8-bit colour component as the nearest DAC level, v * 63 / 255 rounded.
constexpr std::uint8_t ByteToDacLevel(std::uint8_t byte) {
  return static_cast<std::uint8_t>((byte * 63 + 127) / 255);
}
