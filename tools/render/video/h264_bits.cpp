/*
 * An Annex B stream is split into NAL units, emulation prevention bytes are removed and added, and
 * headers are read and written as MSB-first bit fields and Exp-Golomb codes. BitReader and
 * OverwriteBits work on unescaped payloads, and AppendEscaped puts a BitWriter's bytes back behind
 * a start code. A read or overwrite past the bytes throws StreamError.
 */
#include "tools/render/video/h264_bits.h"

namespace h264 {

std::vector<std::span<const std::uint8_t>> SplitNalUnits(std::span<const std::uint8_t> stream) {
  std::vector<std::span<const std::uint8_t>> units;
  const std::size_t n = stream.size();
  // Each unit runs from after 00 00 01 to the zeros before the next one.
  std::size_t begin = 0;
  bool inUnit = false;
  for (std::size_t i = 0; i + 2 < n;) {
    // A byte above 1 two ahead cannot end a start code that begins here or in between.
    if (stream[i + 2] > 1) {
      i += 3;
    } else if (stream[i + 2] == 1 && stream[i + 1] == 0 && stream[i] == 0) {
      if (inUnit) {
        // Zeros just before a start code belong to it, such as the first zero of a four-byte one,
        // so they are trimmed from the unit that ends there.
        std::size_t end = i;
        while (end > begin && stream[end - 1] == 0) --end;
        units.push_back(stream.subspan(begin, end - begin));
      }
      begin = i + 3;
      inUnit = true;
      i += 3;
    } else {
      ++i;
    }
  }
  // A stream without any start code throws; otherwise the last unit runs to the stream's end,
  // untrimmed.
  if (!inUnit) throw StreamError("no start code");
  units.push_back(stream.subspan(begin));
  return units;
}

Bytes Unescape(std::span<const std::uint8_t> nal) {
  Bytes out;
  out.reserve(nal.size());
  int zeros = 0;
  for (const std::uint8_t b : nal) {
    // A 3 after two zeros is dropped and the count restarts, so 00 00 03 01 becomes 00 00 01.
    if (zeros >= 2 && b == 3) {
      zeros = 0;
      continue;
    }
    zeros = b == 0 ? zeros + 1 : 0;
    out.push_back(b);
  }
  return out;
}

void AppendEscaped(Bytes& stream, std::span<const std::uint8_t> payload) {
  stream.insert(stream.end(), {0, 0, 0, 1});
  int zeros = 0;
  for (const std::uint8_t b : payload) {
    // For example, payload 00 00 01 goes out as 00 00 03 01.
    if (zeros >= 2 && b <= 3) {
      stream.push_back(3);
      zeros = 0;
    }
    zeros = b == 0 ? zeros + 1 : 0;
    stream.push_back(b);
  }
}

std::uint32_t BitReader::Bits(int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i, ++position_) {
    if (position_ / 8 >= bytes_.size()) throw StreamError("a header runs past its unit");
    value = value << 1 | ((bytes_[position_ / 8] >> (7 - position_ % 8)) & 1u);
  }
  return value;
}

std::uint32_t BitReader::Unsigned() {
  int zeros = 0;
  while (!Flag()) {
    if (++zeros > 31) throw StreamError("an Exp-Golomb code is too long");
  }
  // For example, bits 00101 give two zeros, then 01, so 3 + 1 = 4.
  return (1u << zeros) - 1 + Bits(zeros);
}

std::int32_t BitReader::Signed() {
  const std::uint32_t k = Unsigned();
  // Codes 1, 2, 3, 4 map to 1, -1, 2, -2: k = 3 gives magnitude 2, positive since k is odd.
  const auto magnitude = static_cast<std::int32_t>((k + 1) / 2);
  return k % 2 == 1 ? magnitude : -magnitude;
}

void BitWriter::Bits(std::uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    // A zero byte is added whenever the last one is full, and set bits are ORed in from the top.
    if (used_ == 0) bytes_.push_back(0);
    if ((value >> i) & 1u) bytes_.back() |= static_cast<std::uint8_t>(0x80 >> used_);
    used_ = (used_ + 1) % 8;
  }
}

void BitWriter::Unsigned(std::uint32_t value) {
  // The value plus one follows as many zeros as it has bits after its leading 1: 4 becomes 5 =
  // 101, written 00101.
  const std::uint64_t code = std::uint64_t{value} + 1;
  int length = 0;
  while ((code >> (length + 1)) != 0) ++length;
  Bits(0, length);
  Bits(static_cast<std::uint32_t>(code), length + 1);
}

void BitWriter::Signed(std::int32_t value) {
  Unsigned(value > 0 ? 2 * static_cast<std::uint32_t>(value) - 1
                     : 2 * static_cast<std::uint32_t>(-value));
}

void BitWriter::Trailing() {
  Bits(1, 1);
  while (used_ != 0) Bits(0, 1);
}

void OverwriteBits(Bytes& bytes, std::size_t position, std::uint32_t value, int count) {
  if (position + static_cast<std::size_t>(count) > 8 * bytes.size()) {
    throw StreamError("a header runs past its unit");
  }
  for (int i = 0; i < count; ++i, ++position) {
    const auto mask = static_cast<std::uint8_t>(0x80 >> (position % 8));
    if ((value >> (count - 1 - i)) & 1u) {
      bytes[position / 8] |= mask;
    } else {
      bytes[position / 8] &= static_cast<std::uint8_t>(~mask);
    }
  }
}

}  // namespace h264
