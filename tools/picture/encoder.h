#pragma once
// Writes pictures in the show's format: any of the ten formats with the key that gives
// the smallest output, or the smallest format of all.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace picture_codec {

struct Picture {
  std::array<std::uint8_t, 64000> pixels{};
  std::optional<std::array<std::uint8_t, 768>> palette;  // palette as DAC levels 0..63
};

// Format 0..9, with the best key (the marker or threshold giving the smallest output).
// Throws std::invalid_argument for another format, for a palette format without a
// palette, and for a palette level above 63.
std::vector<std::uint8_t> Encode(const Picture& picture, int format);
// "auto": the smallest of the formats allowed (palette formats when it has one, the
// others when not); on a tie the lowest format code.
std::vector<std::uint8_t> EncodeSmallest(const Picture& picture);

}  // namespace picture_codec
