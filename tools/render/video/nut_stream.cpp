#include "tools/render/video/nut_stream.h"

#include <array>
#include <utility>

namespace {

constexpr std::uint64_t MainStartCode = 0x4E4D7A561F5F04ADull;
constexpr std::uint64_t StreamStartCode = 0x4E5311405BF2F9DBull;
constexpr std::uint64_t SyncPointStartCode = 0x4E4BE4ADEECA4569ull;

constexpr int Version = 3;
constexpr int MaxDistance = 65536;  // the most the reader allows between sync points
constexpr int MsbPtsShift = 7;

// Frame code 0 is a key frame, every other one a frame that is not; each writes out its
// timestamp, size and header checksum in full.
constexpr int FlagKey = 1, FlagCodedPts = 8, FlagSizeMsb = 32, FlagChecksum = 64;
constexpr int FrameFlags = FlagCodedPts | FlagSizeMsb | FlagChecksum;
constexpr std::uint8_t KeyFrameCode = 0, OtherFrameCode = 1;

using Bytes = std::vector<std::uint8_t>;

// Unsigned numbers: 7 bits a byte, most significant first, the top bit set on all but the last.
void PutV(Bytes& out, std::uint64_t v) {
  std::array<std::uint8_t, 10> groups;
  int n = 0;
  do {
    groups[n++] = v & 0x7F;
    v >>= 7;
  } while (v != 0);
  while (n-- > 0) out.push_back(static_cast<std::uint8_t>(groups[n] | (n > 0 ? 0x80 : 0)));
}

// Signed numbers: 0, 1, -1, 2, -2... as 0, 1, 2, 3, 4...
void PutS(Bytes& out, std::int64_t s) {
  PutV(out, s > 0 ? 2 * static_cast<std::uint64_t>(s) - 1 : 2 * static_cast<std::uint64_t>(-s));
}

void PutBigEndian(Bytes& out, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutChecksum(Bytes& out, std::size_t from) {
  PutBigEndian(out, NutChecksum(out.data() + from, out.size() - from), 4);
}

// A start code, the length of what follows (with a checksum of the two when it is long),
// the payload, and the payload's checksum.
void PutPacket(Bytes& out, std::uint64_t startCode, const Bytes& payload) {
  const std::size_t start = out.size();
  PutBigEndian(out, startCode, 8);
  const std::size_t forward = payload.size() + 4;
  PutV(out, forward);
  if (forward > 4096) PutChecksum(out, start);
  const std::size_t body = out.size();
  out.insert(out.end(), payload.begin(), payload.end());
  PutChecksum(out, body);
}

}  // namespace

std::uint32_t NutChecksum(const std::uint8_t* data, std::size_t bytes) {
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < bytes; ++i) {
    crc ^= std::uint32_t{data[i]} << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc << 1) ^ ((crc & 0x80000000u) ? 0x04C11DB7u : 0);
  }
  return crc;
}

NutStream::NutStream(std::string_view codec, int width, int height, int rate)
    : codec_(codec), width_(width), height_(height), rate_(rate) {}

Bytes NutStream::Header() {
  static constexpr char FileId[] = "nut/multimedia container";  // with its terminating 0
  Bytes out(FileId, FileId + sizeof FileId);

  Bytes main;
  PutV(main, Version);
  PutV(main, 1);  // streams
  PutV(main, MaxDistance);
  PutV(main, 1);  // time bases
  PutV(main, 1);
  PutV(main, rate_);
  // The frame code table in two runs, each: flags, 6 fields (pts delta, size multiplier,
  // stream, size, reserved count, codes in the run); 255 codes, all but 'N', which starts
  // packets.
  for (const auto& [flags, codes] : {std::pair{FrameFlags | FlagKey, 1}, {FrameFlags, 254}}) {
    PutV(main, flags);
    PutV(main, 6);
    PutS(main, 0);
    for (const int field : {1, 0, 0, 0, codes}) PutV(main, static_cast<std::uint64_t>(field));
  }
  PutV(main, 0);  // no headers elided from frames
  PutPacket(out, MainStartCode, main);

  Bytes stream;
  PutV(stream, 0);  // stream id
  PutV(stream, 0);  // class: video
  PutV(stream, 4);
  stream.insert(stream.end(), codec_.begin(), codec_.end());
  PutV(stream, 0);  // time base
  PutV(stream, MsbPtsShift);
  PutV(stream, rate_);  // max pts distance: unused, every frame has a checksum
  PutV(stream, 0);      // decode delay
  PutV(stream, 0);      // flags
  PutV(stream, 0);      // codec data
  PutV(stream, width_);
  PutV(stream, height_);
  PutV(stream, 1);  // square pixels
  PutV(stream, 1);
  PutV(stream, 0);  // colour space: unknown
  PutPacket(out, StreamStartCode, stream);

  written_ = out.size();
  return out;
}

Bytes NutStream::FrameHeader(std::int64_t pts, std::size_t bytes, bool key) {
  Bytes out;
  Bytes sync;
  PutV(sync, static_cast<std::uint64_t>(pts));                             // in the only time base
  PutV(sync, lastSyncPoint_ == 0 ? 0 : (written_ - lastSyncPoint_) / 16);  // the one before
  lastSyncPoint_ = written_;
  PutPacket(out, SyncPointStartCode, sync);

  const std::size_t frame = out.size();
  out.push_back(key ? KeyFrameCode : OtherFrameCode);
  PutV(out, static_cast<std::uint64_t>(pts) + (1u << MsbPtsShift));
  PutV(out, bytes);
  PutChecksum(out, frame);
  written_ += out.size() + bytes;
  return out;
}
