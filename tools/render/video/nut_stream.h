#pragma once
// Video frames, each with its own time, in the NUT container: ffmpeg's own simple format,
// which it reads from a pipe. Each frame's timestamp keeps it on the screen until the next.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class NutStream {
 public:
  // One video stream of width x height frames, its codec's four letters ("I420": raw 4:2:0;
  // "H264"); timestamps count 1/rate s.
  NutStream(std::string_view codec, int width, int height, int rate);
  // The file's start: its name, the main header and the stream's header.
  std::vector<std::uint8_t> Header();
  // What goes before a frame of `bytes` bytes shown from `pts` on: a sync point (every
  // frame is larger than the reader lets two sync points be apart) and the frame's header.
  std::vector<std::uint8_t> FrameHeader(std::int64_t pts, std::size_t bytes, bool key);

 private:
  std::string codec_;
  int width_, height_, rate_;
  std::uint64_t written_ = 0;  // bytes of the stream so far, frames included
  std::uint64_t lastSyncPoint_ = 0;
};

// The checksum NUT uses: CRC-32 with the polynomial 0x04C11DB7, most significant bit first,
// starting from 0, not inverted.
std::uint32_t NutChecksum(const std::uint8_t* data, std::size_t bytes);
