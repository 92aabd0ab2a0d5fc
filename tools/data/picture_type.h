#pragma once
// Stand-in for the codec's picture until the encoder library is on main.

#include <array>
#include <cstdint>
#include <optional>

namespace picture_codec {
struct Picture {
  std::array<std::uint8_t, 64000> pixels{};
  std::optional<std::array<std::uint8_t, 768>> palette;
};
}  // namespace picture_codec
