/*
 * Writes the soundtrack as a WAV file in three steps. The constructor opens the file and writes a
 * header with zero sizes. Append and AppendSilence add stereo frames and count them. Finish seeks
 * back, rewrites the header with the real sizes and closes the file. Once `error` holds a message,
 * Append and Finish write no more frames or header, and only the first message is kept.
 */
#include "tools/render/wav_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <vector>

#include "platform/native/module_player.h"
#include "tools/render/temporary_files.h"

namespace {

// Append writes the int16_t samples straight from memory, which matches the WAV byte order only on
// a little-endian machine.
static_assert(std::endian::native == std::endian::little, "WAV samples are little-endian");

constexpr std::uint32_t BytesPerFrame = 4;
constexpr std::uint32_t HeaderBytes = 44;
// The RIFF sizes are 32 bits.
constexpr std::uint64_t MostFrames = (0xFFFFFFFFu - HeaderBytes) / BytesPerFrame;

void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::array<std::uint8_t, HeaderBytes> Header(std::uint64_t frames) {
  // Append never lets the frame count pass MostFrames, so this product fits in 32 bits.
  const auto data = static_cast<std::uint32_t>(frames * BytesPerFrame);
  std::array<std::uint8_t, HeaderBytes> h{'R', 'I', 'F', 'F', 0,  0, 0, 0, 'W', 'A', 'V', 'E',
                                          'f', 'm', 't', ' ', 16, 0, 0, 0, 1,   0,   2,   0};
  // The RIFF size counts everything after its first 8 bytes: for 1000 frames, data is 4000 and
  // this is 4036.
  Put32(&h[4], data + HeaderBytes - 8);
  Put32(&h[24], MixRate);
  Put32(&h[28], MixRate * BytesPerFrame);
  // Two channels of 2 bytes make the 4-byte block; the 16 below is the bits a sample.
  h[32] = BytesPerFrame;
  h[34] = 16;
  h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
  Put32(&h[40], data);
  return h;
}

}  // namespace

WavFile::WavFile(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "wb")) {
  if (file_ == nullptr) {
    FailWriting();
    return;
  }
  // The placeholder keeps the first 44 bytes free, so the samples follow it, and Finish overwrites
  // it.
  const auto header = Header(0);
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) FailWriting();
}

WavFile::~WavFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void WavFile::Append(const std::int16_t* stereo, std::size_t frames) {
  if (!error.empty()) return;
  // The limit is checked before writing, so a refused block leaves both the file and frames_ as
  // they were.
  if (frames_ + frames > MostFrames) return Fail("longer than a WAV file can hold");
  if (std::fwrite(stereo, BytesPerFrame, frames, file_) != frames) return FailWriting();
  frames_ += frames;
}

void WavFile::AppendSilence(std::uint64_t frames) {
  static const std::vector<std::int16_t> silence(2 * 4096, 0);
  while (frames > 0) {
    // One zero buffer serves any length in blocks of 4096 frames: 10000 frames go as 4096, 4096
    // and 1808.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, 4096));
    Append(silence.data(), n);
    frames -= n;
  }
}

bool WavFile::Finish() {
  if (error.empty()) {
    const auto header = Header(frames_);
    if (std::fseek(file_, 0, SEEK_SET) != 0 ||
        std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
      FailWriting();
    }
  }
  // Closing flushes buffered samples, so a failed close is also a failed write.
  if (file_ != nullptr && std::fclose(file_) != 0) FailWriting();
  file_ = nullptr;
  return error.empty();
}

void WavFile::FailWriting() {
  if (error.empty()) error = WriteError(path_, errno);
}

void WavFile::Fail(const std::string& what) {
  if (error.empty()) error = what + " " + path_;
}
