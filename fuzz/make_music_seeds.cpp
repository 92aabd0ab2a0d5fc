// Writes the music fuzzer's first corpus: the show's soundtrack with its samples cut to a
// few hundred frames (the fuzzer mutates small files best), whole and cut short, and small
// modules from the S3M writer with what the soundtrack does not use (order markers, an end
// mark, jumps and breaks, 16-bit looped samples, sixteen channels).
// usage: make-music-seeds FOLDER

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/data/soundtrack.h"
#include "tools/s3m/s3m_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void WriteSeed(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes) {
  std::ofstream file(folder / name, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

constexpr std::size_t ShortSampleFrames = 300;

s3m::Song WithShortSamples(s3m::Song song) {
  for (s3m::Sample& sample : song.samples) {
    if (sample.data.size() <= ShortSampleFrames) continue;
    sample.data.resize(ShortSampleFrames);
    sample.loopEnd = std::min<std::uint32_t>(sample.loopEnd, ShortSampleFrames);
    sample.loopStart = std::min<std::uint32_t>(sample.loopStart, sample.loopEnd / 2);
  }
  return song;
}

s3m::Sample Saw(bool sixteenBit, bool loop) {
  s3m::Sample sample{.name = "saw", .sixteenBit = sixteenBit, .loop = loop};
  for (int i = 0; i < 256; ++i)
    sample.data.push_back(static_cast<std::int16_t>((i % 32 - 16) * 900));
  if (loop) {
    sample.loopStart = 64;
    sample.loopEnd = 256;
  }
  return sample;
}

// Two channels, empty patterns, a marker between them and an end mark after.
s3m::Song Markers() {
  s3m::Song song{.name = "markers", .channels = 2, .speed = 1, .tempo = 250};
  song.samples.push_back(Saw(false, false));
  song.patterns.assign(2, s3m::Pattern(song.channels));
  song.orders = {0, s3m::OrderMarker, 1, s3m::OrderEnd};
  return song;
}

// Notes on every channel, a jump back and a break into the middle of a pattern.
s3m::Song Jumps(int channels) {
  s3m::Song song{.name = "jumps", .channels = channels};
  song.samples.push_back(Saw(true, true));
  song.samples.push_back(Saw(false, true));
  song.patterns.assign(3, s3m::Pattern(channels));
  for (int row = 0; row < s3m::Rows; row += 4) {
    for (int c = 0; c < channels; ++c) {
      song.patterns[0].cells[row][c] = {.note = s3m::Note(4, (row + c) % 12),
                                        .instrument = static_cast<std::uint8_t>(1 + c % 2),
                                        .volume = 48};
    }
  }
  song.patterns[0].cells[1][0] = {.effect = s3m::SetSpeed, .info = 3};
  song.patterns[0].cells[2][0] = {.effect = s3m::SetTempo, .info = 200};
  song.patterns[0].cells[32][1] = {.effect = s3m::PatternBreak, .info = s3m::BreakToRow(16)};
  song.patterns[1].cells[8][0] = {.effect = s3m::VolumeSlide, .info = 0x0F};
  song.patterns[2].cells[40][0] = {.effect = s3m::PositionJump, .info = 1};
  song.orders = {0, 1, 2};
  return song;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make-music-seeds FOLDER\n", stderr);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const Bytes soundtrack = s3m::WriteModule(WithShortSamples(Soundtrack()));
  WriteSeed(folder, "soundtrack", soundtrack);
  for (int quarter = 1; quarter <= 3; ++quarter) {
    const Bytes cut(soundtrack.begin(), soundtrack.begin() + soundtrack.size() * quarter / 4);
    WriteSeed(folder, "soundtrack-cut" + std::to_string(quarter), cut);
  }
  WriteSeed(folder, "markers", s3m::WriteModule(Markers()));
  WriteSeed(folder, "jumps", s3m::WriteModule(Jumps(4)));
  WriteSeed(folder, "jumps-16-channels", s3m::WriteModule(Jumps(s3m::MaxChannels)));
  return 0;
}
