#pragma once
// The bit level of H.264: NAL units in an Annex B byte stream, the emulation prevention
// bytes that keep start codes out of their payload, and the fixed and Exp-Golomb codes the
// headers are made of.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace h264 {

using Bytes = std::vector<std::uint8_t>;

// A stream that does not parse as the encoder's own output would.
struct StreamError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The NAL units of an Annex B stream, each without its start code.
std::vector<std::span<const std::uint8_t>> SplitNalUnits(std::span<const std::uint8_t> stream);

// A NAL unit's payload without its emulation prevention bytes, and back: a start code, then
// the payload with a 3 after every two zeros that a byte up to 3 follows.
Bytes Unescape(std::span<const std::uint8_t> nal);
void AppendEscaped(Bytes& stream, std::span<const std::uint8_t> payload);

class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint32_t Bits(int count);
  bool Flag() { return Bits(1) != 0; }
  std::uint32_t Unsigned();  // ue(v)
  std::int32_t Signed();     // se(v)
  std::size_t Position() const { return position_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;  // in bits
};

class BitWriter {
 public:
  void Bits(std::uint32_t value, int count);
  void Flag(bool value) { Bits(value ? 1 : 0, 1); }
  void Unsigned(std::uint32_t value);
  void Signed(std::int32_t value);
  // The stop bit and the zeros up to the next byte.
  void Trailing();
  bool Aligned() const { return used_ == 0; }
  const Bytes& Data() const { return bytes_; }

 private:
  Bytes bytes_;
  int used_ = 0;  // bits of the last byte in use
};

// Writes `value` over `count` bits at bit `position` of `bytes`.
void OverwriteBits(Bytes& bytes, std::size_t position, std::uint32_t value, int count);

}  // namespace h264
