/*
 * Tests s3m::WriteModule on a small song holding a looped 8-bit sample, a 16-bit sample, an empty
 * slot and a marker in the orders. One test reads the bytes back at fixed S3M header, parapointer
 * and sample-header offsets. Another loads them in libopenmpt, requiring no log output or warnings
 * and the same cells. The last breaks one limit at a time and expects std::invalid_argument.
 */
#include "tools/s3m/s3m_writer.h"

#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.hpp>
#include <sstream>
#include <stdexcept>

namespace {

// Little-endian reads; U32At joins two 16-bit halves.
unsigned U16At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8;
}
std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return U16At(b, at) | U16At(b, at + 2) << 16;
}

// Two channels, an 8-bit looped sample, a 16-bit one, an empty slot, a marker in the orders.
s3m::Song SmallSong() {
  s3m::Song song{.name = "small", .channels = 2, .speed = 4, .tempo = 140};
  // These come out as 0x20|3 and 0x20|12 in the panning table.
  song.panning = {3, 12};
  song.samples.push_back({.name = "square",
                          .data = {-32768, -32768, 32767, 32767},
                          .loop = true,
                          .loopStart = 0,
                          .loopEnd = 4,
                          .volume = 40,
                          .c2spd = 16000});
  // Written unsigned, little-endian: -32768, 0, 256 and 32767 become 0x0000, 0x8000, 0x8100 and
  // 0xFFFF. The 8-bit square keeps only the high byte, giving 0 and 255.
  song.samples.push_back({.name = "ramp", .data = {-32768, 0, 256, 32767}, .sixteenBit = true});
  song.samples.push_back({.name = "unused"});
  song.patterns.emplace_back(2);
  song.patterns.emplace_back(2);
  song.patterns[0].cells[0][0] = {.note = s3m::Note(4, 0),
                                  .instrument = 1,
                                  .volume = 32,
                                  .effect = s3m::VolumeSlide,
                                  .info = 0x04};
  song.patterns[0].cells[1][1] = {.note = s3m::NoteCut};
  song.patterns[0].cells[2][1] = {.effect = s3m::PatternBreak, .info = s3m::BreakToRow(12)};
  song.patterns[1].cells[5][0] = {
      .note = s3m::Note(5, 9), .instrument = 2, .effect = s3m::Vibrato, .info = 0x46};
  // With OrderEnd appended this is four bytes, already even.
  song.orders = {0, s3m::OrderMarker, 1};
  return song;
}

TEST(S3mWriter, WritesTheTrackersLayout) {
  const auto b = s3m::WriteModule(SmallSong());
  EXPECT_EQ(std::string(b.begin(), b.begin() + 5), "small");
  // 0x1A ends the title block, and 16 is the S3M module type.
  EXPECT_EQ(b[28], 0x1A);
  EXPECT_EQ(b[29], 16);
  EXPECT_EQ(U16At(b, 32), 4u);  // orders, the end entry added and padded to even
  EXPECT_EQ(U16At(b, 34), 3u);
  EXPECT_EQ(U16At(b, 36), 2u);
  EXPECT_EQ(U16At(b, 40), 0x1320u);
  EXPECT_EQ(U16At(b, 42), 2u);  // unsigned sample data
  EXPECT_EQ(std::string(b.begin() + 44, b.begin() + 48), "SCRM");
  EXPECT_EQ(b[49], 4);
  EXPECT_EQ(b[50], 140);
  EXPECT_EQ(b[51], 0x80 | 48);  // stereo
  EXPECT_EQ(b[52], 16);         // ultra-click removal
  EXPECT_EQ(b[53], 252);        // panning table present
  EXPECT_EQ(b[64], 0);          // channel 1 left, channel 2 right, the rest unused
  EXPECT_EQ(b[65], 8);
  EXPECT_EQ(b[66], 255);
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 96, b.begin() + 100),
            (std::vector<std::uint8_t>{0, s3m::OrderMarker, 1, s3m::OrderEnd}));
  // The order list runs from 96 to 100 and the parapointers follow. Three sample pointers and two
  // pattern pointers take 10 bytes, so the panning table starts at 110.
  const std::size_t pointers = 100;
  EXPECT_EQ(b[pointers + 10 + 0], 0x20 | 3);
  EXPECT_EQ(b[pointers + 10 + 1], 0x20 | 12);

  struct Expected {
    unsigned type, flags, gus, volume;
    std::uint32_t length, c2spd;
    std::vector<std::uint8_t> data;
  };
  // Flag 1 marks the loop and flag 4 marks 16-bit data. The samples that set neither volume nor
  // C2SPD get 64 and 8363.
  const Expected samples[] = {
      {1, 1, 1, 40, 4, 16000, {0, 0, 255, 255}},
      {1, 4, 1, 64, 4, 8363, {0, 0, 0, 0x80, 0, 0x81, 0xFF, 0xFF}},
      {0, 0, 0, 64, 0, 8363, {}},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Parapointers count 16-byte paragraphs.
    const std::size_t h = 16 * U16At(b, pointers + 2 * i);
    const Expected& e = samples[i];
    EXPECT_EQ(b[h], e.type);
    EXPECT_EQ(U32At(b, h + 0x10), e.length);
    EXPECT_EQ(b[h + 0x1C], e.volume);
    EXPECT_EQ(b[h + 0x1F], e.flags);
    EXPECT_EQ(U32At(b, h + 0x20), e.c2spd);
    EXPECT_EQ(U16At(b, h + 0x28), e.gus);
    EXPECT_EQ(std::string(b.begin() + h + 0x4C, b.begin() + h + 0x50), "SCRS");
    // The sample data pointer has three bytes: the high byte at 0x0D and the low word at 0x0E.
    const std::size_t data = 16 * (b[h + 0x0D] << 16 | U16At(b, h + 0x0E));
    if (e.data.empty()) continue;
    // Entry 3 is pattern 0, so this reads pattern 1's parapointer.
    EXPECT_GT(data, 16u * U16At(b, pointers + 2 * 3 + 2));  // after the last pattern
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + data, b.begin() + data + e.data.size()),
              e.data);
  }
  EXPECT_EQ(U32At(b, 16 * U16At(b, pointers) + 0x18), 4u);  // loop end
  // Padding to 16 bytes keeps every block addressable by a parapointer.
  EXPECT_EQ(b.size() % 16, 0u);
}

TEST(S3mWriter, LibopenmptReadsItWithoutAWord) {
  const auto bytes = s3m::WriteModule(SmallSong());
  std::ostringstream log;
  openmpt::module module(bytes, log);
  EXPECT_EQ(log.str(), "");
  EXPECT_EQ(module.get_metadata("warnings"), "");
  EXPECT_EQ(module.get_metadata("tracker"), "Scream Tracker 3.20 (SB)");
  EXPECT_EQ(module.get_metadata("title"), "small");
  EXPECT_EQ(module.get_num_channels(), 2);
  EXPECT_EQ(module.get_sample_names(), (std::vector<std::string>{"square", "ramp", "unused"}));
  // libopenmpt names octaves one higher than the tracker and shows volumes and the break's
  // row (written in decimal digits) in hex.
  EXPECT_EQ(module.format_pattern_row_channel(0, 0, 0), "C-5 01v20 D04");
  // "^^^" is libopenmpt's note cut.
  EXPECT_EQ(module.format_pattern_row_channel(0, 1, 1), "^^^ .. .. ...");
  EXPECT_EQ(module.format_pattern_row_channel(0, 2, 1), "... .. .. C0C");
  EXPECT_EQ(module.format_pattern_row_channel(1, 5, 0), "A-6 02 .. H46");
  // Order 2 comes after the marker and plays pattern 1.
  EXPECT_EQ(module.get_order_pattern(2), 1);
}

// Each case breaks one thing in the valid SmallSong. The last two shorten a pattern below 64 rows
// or a row below its channel count.
TEST(S3mWriter, RefusesWhatTheFormatCannotHold) {
  struct Case {
    const char* what;
    void (*spoil)(s3m::Song&);
  };
  const Case cases[] = {
      {"17 channels", [](s3m::Song& s) { s.channels = 17; }},
      {"100 samples", [](s3m::Song& s) { s.samples.resize(100); }},
      {"101 patterns", [](s3m::Song& s) { s.patterns.resize(101, s3m::Pattern(2)); }},
      {"256 orders", [](s3m::Song& s) { s.orders.assign(256, 0); }},
      {"missing pattern", [](s3m::Song& s) { s.orders.push_back(2); }},
      {"loop past the end", [](s3m::Song& s) { s.samples[0].loopEnd = 5; }},
      {"empty loop", [](s3m::Song& s) { s.samples[0].loopStart = 4; }},
      {"C2SPD above 65535", [](s3m::Song& s) { s.samples[0].c2spd = 65536; }},
      {"sample volume 65", [](s3m::Song& s) { s.samples[0].volume = 65; }},
      {"master volume 15", [](s3m::Song& s) { s.masterVolume = 15; }},
      {"cell volume 65", [](s3m::Song& s) { s.patterns[0].cells[0][0].volume = 65; }},
      {"missing instrument", [](s3m::Song& s) { s.patterns[0].cells[0][0].instrument = 4; }},
      {"semitone 12", [](s3m::Song& s) { s.patterns[0].cells[0][0].note = 0x4C; }},
      {"63 rows", [](s3m::Song& s) { s.patterns[0].cells.pop_back(); }},
      {"a cell short", [](s3m::Song& s) { s.patterns[1].cells[3].pop_back(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s3m::Song song = SmallSong();
    c.spoil(song);
    EXPECT_THROW(s3m::WriteModule(song), std::invalid_argument);
  }
}

}  // namespace
