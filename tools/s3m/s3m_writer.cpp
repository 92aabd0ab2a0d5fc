/*
 * Builds a Scream Tracker 3 module in memory after CheckSong has thrown std::invalid_argument at
 * the first rule the song breaks. Bytes appends little-endian values to one buffer. The file is
 * written in order: header and order list, zeroed pointer tables for samples and patterns, the
 * panning table, the sample headers, the packed patterns, then the sample data. Each table slot is
 * filled with PokeU16 once its block has been aligned to 16 bytes and its paragraph is known.
 */
#include "tools/s3m/s3m_writer.h"

#include <algorithm>
#include <stdexcept>

namespace s3m {
namespace {

// Parapointers to headers and patterns are 16-bit paragraph numbers, so they must lie in
// the first MiB. Headers and patterns come before all sample data, and at their largest
// they stay well inside it.
constexpr std::size_t LargestPackedPattern = 2 + Rows * (MaxChannels * 6 + 1) + 15;
// The sum is built from the 96 header bytes, the orders, 2 bytes for each pointer, the 32 panning
// bytes, 80 bytes a sample header plus up to 15 bytes of alignment, and each pattern at its
// largest. A packed cell takes at most 6 bytes, and each row adds its 0.
constexpr std::size_t LargestFront = 96 + MaxOrders + 2 * (MaxSamples + MaxPatterns) + 32 +
                                     MaxSamples * (80 + 15) + MaxPatterns * LargestPackedPattern;
static_assert(LargestFront < (std::size_t{1} << 20));

// Paragraph gives the 16-byte paragraph at the buffer's end, which is exact only after AlignTo16.
class Bytes {
 public:
  std::vector<std::uint8_t> out;
  void U8(unsigned v) { out.push_back(static_cast<std::uint8_t>(v)); }
  void U16(unsigned v) {
    U8(v & 0xFF);
    U8(v >> 8);
  }
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  // Strings longer than `size` are cut, and shorter ones are padded with zero bytes.
  void Text(const std::string& s, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) U8(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
  }
  void AlignTo16() {
    while (out.size() % 16 != 0) U8(0);
  }
  void PokeU16(std::size_t at, unsigned v) {
    out[at] = v & 0xFF;
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  unsigned Paragraph() const { return static_cast<unsigned>(out.size() / 16); }
};

void Require(bool condition, const char* what) {
  if (!condition) throw std::invalid_argument(what);
}

// Beside NoNote and NoteCut, a note has the octave 0-9 in its high nibble and the semitone 0-11 in
// its low nibble: Note(4, 0) is 0x40.
bool ValidNote(std::uint8_t note) {
  return note == NoNote || note == NoteCut || ((note >> 4) <= 9 && (note & 0x0F) < 12);
}

void CheckCell(const Cell& c, std::size_t samples) {
  Require(ValidNote(c.note), "note outside the tracker's range");
  // Instruments are 1-based, so the sample count itself names the last sample.
  Require(c.instrument <= samples, "cell names a missing instrument");
  Require(c.volume >= -1 && c.volume <= 64, "cell volume outside 0-64");
  Require(c.effect <= 26, "effect is not a letter");
}

void CheckSample(const Sample& s) {
  Require(s.volume <= 64, "sample volume outside 0-64");
  Require(s.c2spd >= 1 && s.c2spd <= MaxC2Spd, "C2SPD outside 1-65535");
  if (s.loop) {
    Require(s.loopStart < s.loopEnd && s.loopEnd <= s.data.size(), "loop outside the sample");
  }
}

void CheckSong(const Song& song) {
  Require(song.channels >= 1 && song.channels <= MaxChannels, "1 to 16 channels");
  Require(song.samples.size() <= MaxSamples, "more than 99 samples");
  Require(song.patterns.size() <= MaxPatterns, "more than 100 patterns");
  // The limit is strict because WriteModule appends an OrderEnd to the list.
  Require(song.orders.size() < MaxOrders, "more than 255 orders");
  Require(song.panning.size() <= static_cast<std::size_t>(song.channels), "panning per channel");
  Require(song.globalVolume <= 64, "global volume outside 0-64");
  Require(song.masterVolume >= 16 && song.masterVolume <= 127, "master volume outside 16-127");
  Require(song.speed >= 1 && song.tempo >= 33, "speed from 1, tempo from 33");
  for (std::uint8_t o : song.orders) {
    Require(o == OrderMarker || o == OrderEnd || o < song.patterns.size(),
            "order names a missing pattern");
  }
  for (const Sample& s : song.samples) CheckSample(s);
  for (const Pattern& p : song.patterns) {
    Require(p.cells.size() == Rows, "a pattern has 64 rows");
    for (const auto& row : p.cells) {
      Require(row.size() == static_cast<std::size_t>(song.channels), "a cell for every channel");
      for (const Cell& c : row) CheckCell(c, song.samples.size());
    }
  }
}

// Each written cell starts with a byte holding its channel in the low bits, plus 32 when a note
// and instrument follow, 64 for a volume and 128 for an effect and its info. A row ends with 0. A
// row whose only entry is volume 40 on channel 2 packs as 0x42, 40, 0.
std::vector<std::uint8_t> PackPattern(const Pattern& pattern) {
  Bytes b;
  b.U16(0);  // packed length, filled in below
  for (const auto& row : pattern.cells) {
    for (std::size_t ch = 0; ch < row.size(); ++ch) {
      const Cell& c = row[ch];
      unsigned what = static_cast<unsigned>(ch);
      // The note and instrument travel together, so setting either one writes both, with the other
      // as NoNote or 0.
      if (c.note != NoNote || c.instrument != 0) what |= 32;
      if (c.volume >= 0) what |= 64;
      if (c.effect != NoEffect) what |= 128;
      if ((what & 0xE0) == 0) continue;
      b.U8(what);
      if (what & 32) {
        b.U8(c.note);
        b.U8(c.instrument);
      }
      if (what & 64) b.U8(static_cast<unsigned>(c.volume));
      if (what & 128) {
        b.U8(c.effect);
        b.U8(c.info);
      }
    }
    b.U8(0);
  }
  // The stored length includes its own 2 bytes.
  b.PokeU16(0, static_cast<unsigned>(b.out.size()));
  return b.out;
}

void WriteHeader(Bytes& b, const Song& song, const std::vector<std::uint8_t>& orders) {
  b.Text(song.name, 28);
  b.U8(0x1A);
  b.U8(16);  // S3M module
  b.U16(0);
  b.U16(static_cast<unsigned>(orders.size()));
  b.U16(static_cast<unsigned>(song.samples.size()));
  b.U16(static_cast<unsigned>(song.patterns.size()));
  b.U16(0);       // flags
  b.U16(0x1320);  // Scream Tracker 3.20
  b.U16(2);       // unsigned samples
  b.Text("SCRM", 4);
  b.U8(song.globalVolume);
  b.U8(song.speed);
  b.U8(song.tempo);
  b.U8(0x80 | song.masterVolume);  // stereo
  b.U8(16);                        // ultra-click removal, as the tracker writes it
  b.U8(252);                       // a panning table follows
  b.Text("", 8);
  b.U16(0);
  // Without panning, even channels get settings 0-7 and odd channels get 8-15: channels 0 to 3
  // become 0, 8, 1, 9. Unused channels get 255.
  for (int ch = 0; ch < 32; ++ch) {
    b.U8(ch < song.channels ? static_cast<unsigned>(ch % 2 == 0 ? ch / 2 : 8 + ch / 2) : 255);
  }
  for (std::uint8_t o : orders) b.U8(o);
}

// Returns where the header's sample data pointer lies.
std::size_t WriteSampleHeader(Bytes& b, const Sample& s) {
  const bool used = !s.data.empty();
  b.U8(used ? 1 : 0);
  b.Text(s.name.substr(0, 12), 12);  // DOS file name
  // The data pointer is three bytes, a high byte and then a low word, filled in once the data's
  // paragraph is known.
  const std::size_t dataPointer = b.out.size();
  b.U8(0);
  b.U16(0);  // sample data pointer, filled in later
  b.U32(static_cast<std::uint32_t>(s.data.size()));
  b.U32(s.loop ? s.loopStart : 0);
  b.U32(s.loop ? s.loopEnd : 0);
  b.U8(s.volume);
  b.U8(0);
  b.U8(0);  // not packed
  b.U8((s.loop ? 1 : 0) | (s.sixteenBit ? 4 : 0));
  b.U32(s.c2spd);
  b.U32(0);
  b.U16(used ? 1 : 0);  // GUS address: 1 marks a used sample under the SoundBlaster driver
  b.U16(0);
  b.U32(0);
  b.Text(s.name, 28);
  b.Text("SCRS", 4);
  return dataPointer;
}

void WriteSampleData(Bytes& b, const Sample& s) {
  for (std::int16_t v : s.data) {
    if (s.sixteenBit) {
      // Flipping the top bit gives the unsigned form: -32768 becomes 0 and 0 becomes 0x8000.
      b.U16(static_cast<std::uint16_t>(v) ^ 0x8000u);  // unsigned samples
    } else {
      // Only the high byte is kept, moved to unsigned: -32768 gives 0, 0 gives 128, and 32767
      // gives 255.
      b.U8(static_cast<std::uint8_t>((v >> 8) + 128));
    }
  }
}

}  // namespace

std::vector<std::uint8_t> WriteModule(const Song& song) {
  CheckSong(song);
  std::vector<std::uint8_t> orders = song.orders;
  orders.push_back(OrderEnd);
  // The list always ends with an OrderEnd, and a second one is added when needed to make the count
  // even.
  if (orders.size() % 2 != 0) orders.push_back(OrderEnd);

  Bytes b;
  WriteHeader(b, song, orders);
  const std::size_t samplePointers = b.out.size();
  for (std::size_t i = 0; i < song.samples.size(); ++i) b.U16(0);
  const std::size_t patternPointers = b.out.size();
  for (std::size_t i = 0; i < song.patterns.size(); ++i) b.U16(0);
  for (int ch = 0; ch < 32; ++ch) {
    const bool set = ch < static_cast<int>(song.panning.size());
    // A set entry is marked by 0x20 with the position in the low nibble. A 0 byte leaves that
    // channel at its default.
    b.U8(set ? 0x20u | (song.panning[ch] & 0x0F) : 0u);
  }

  std::vector<std::size_t> dataPointers;
  for (std::size_t i = 0; i < song.samples.size(); ++i) {
    b.AlignTo16();
    b.PokeU16(samplePointers + 2 * i, b.Paragraph());
    dataPointers.push_back(WriteSampleHeader(b, song.samples[i]));
  }
  for (std::size_t i = 0; i < song.patterns.size(); ++i) {
    b.AlignTo16();
    b.PokeU16(patternPointers + 2 * i, b.Paragraph());
    const auto packed = PackPattern(song.patterns[i]);
    b.out.insert(b.out.end(), packed.begin(), packed.end());
  }
  for (std::size_t i = 0; i < song.samples.size(); ++i) {
    b.AlignTo16();
    const unsigned paragraph = b.Paragraph();
    // The pointer holds 24 bits of paragraph. The check also runs for empty samples, which keep a
    // zero pointer and write no data.
    Require(paragraph < (1u << 24), "sample data past 256 MiB");
    if (song.samples[i].data.empty()) continue;
    b.out[dataPointers[i]] = static_cast<std::uint8_t>(paragraph >> 16);
    b.PokeU16(dataPointers[i] + 1, paragraph & 0xFFFF);
    WriteSampleData(b, song.samples[i]);
  }
  b.AlignTo16();
  return b.out;
}

}  // namespace s3m
