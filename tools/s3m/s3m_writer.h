#pragma once
// Writes Scream Tracker 3 modules: header, order list, samples and packed patterns.
// The file claims Scream Tracker 3.20 (SoundBlaster driver), so players take the
// tracker's own playback rules. WriteModule throws std::invalid_argument for a song the
// format cannot hold.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace s3m {

inline constexpr int Rows = 64;
inline constexpr int MaxChannels = 16;
inline constexpr std::size_t MaxSamples = 99;
inline constexpr std::size_t MaxPatterns = 100;
inline constexpr std::size_t MaxOrders = 256;
inline constexpr std::uint32_t MaxC2Spd = 65535;
inline constexpr std::uint8_t NoNote = 255;
inline constexpr std::uint8_t NoteCut = 254;
inline constexpr std::uint8_t OrderMarker = 254;  // "+++": skipped by players
inline constexpr std::uint8_t OrderEnd = 255;

// Effect letters, stored as their place in the alphabet (A = 1).
enum Effect : std::uint8_t {
  NoEffect = 0,
  SetSpeed = 'A' - '@',
  PositionJump = 'B' - '@',
  PatternBreak = 'C' - '@',
  VolumeSlide = 'D' - '@',
  PortaDown = 'E' - '@',
  PortaUp = 'F' - '@',
  TonePorta = 'G' - '@',
  Vibrato = 'H' - '@',
  Arpeggio = 'J' - '@',
  SampleOffset = 'O' - '@',
  Retrigger = 'Q' - '@',
  SetTempo = 'T' - '@',
};

constexpr std::uint8_t Note(int octave, int semitone) {
  return static_cast<std::uint8_t>(octave << 4 | semitone);
}

// The pattern break's row is written as two decimal digits.
constexpr std::uint8_t BreakToRow(int row) {
  return static_cast<std::uint8_t>((row / 10) << 4 | row % 10);
}

struct Cell {
  std::uint8_t note = NoNote;
  std::uint8_t instrument = 0;  // 1-based, 0 = none
  int volume = -1;              // 0-64, -1 = none
  std::uint8_t effect = NoEffect;
  std::uint8_t info = 0;
};

struct Pattern {
  explicit Pattern(int channels) : cells(Rows, std::vector<Cell>(channels)) {}
  std::vector<std::vector<Cell>> cells;  // [row][channel]
};

struct Sample {
  std::string name;
  std::vector<std::int16_t> data;  // signed; written as 8 or 16 bits; empty: an unused slot
  bool sixteenBit = false;
  bool loop = false;
  std::uint32_t loopStart = 0, loopEnd = 0;  // loopEnd is one past the last looped frame
  std::uint8_t volume = 64;                  // 0-64
  std::uint32_t c2spd = 8363;                // frames a second at C-4, up to MaxC2Spd
};

struct Song {
  std::string name;
  int channels = 4;  // up to 16; even channels left, odd right unless panning says otherwise
  std::uint8_t speed = 6;
  std::uint8_t tempo = 125;
  std::uint8_t globalVolume = 64;
  std::uint8_t masterVolume = 48;     // 16-127: the mixer's amplification
  std::vector<std::uint8_t> panning;  // 0-15 per channel; empty: the default sides
  std::vector<std::uint8_t> orders;   // pattern numbers, OrderMarker, OrderEnd
  std::vector<Sample> samples;
  std::vector<Pattern> patterns;
};

std::vector<std::uint8_t> WriteModule(const Song& song);

}  // namespace s3m
