#pragma once
// Picture files: the show's compressed pictures, read one after another from a file open
// in one of ten slots, into a frame buffer and, where the picture has one, TargetPalette.
// Every failure ends the program with the runtime's error report.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "gfx/buffers.h"

struct DataFile;

inline constexpr int PictureSlotCount = 10;
inline constexpr int PictureReadSize = 128;

struct PictureSlot {
  DataFile* file = nullptr;  // nullptr: the slot is closed
  std::string name;
  std::array<std::uint8_t, PictureReadSize> bytes{};
  int next = 0, count = 0;  // bytes[next..count) are read from the file but not yet taken
  long bufferStart = 0;     // where bytes[0] lies in the file
  bool ended = false;       // the file has no more bytes; each byte taken now is 26
  long pastEnd = 0;         // bytes taken beyond the end of the file
};

extern std::array<PictureSlot, PictureSlotCount> PictureSlots;

// Opens the named data file in the slot at its first picture. A slot that is still open
// is closed first; a slot number outside 0..9 is a bad handle (error 9).
void OpenPictureFile(std::string_view name, int slot);
// The same with bytes in memory for the file, which must stay until the slot is closed:
// the fuzzer's inputs read as the show reads its files.
void OpenPictureBytes(std::span<const std::uint8_t> bytes, int slot);
// The next picture of the slot's file into the buffer (and TargetPalette).
void DecodePicture(Buffer buffer, int slot);
void ClosePictureFile(int slot);

// Every open slot closed, errors ignored: for the ways out of the program.
void CloseAllPictureFiles();
// Bytes taken from the slot's file since it was opened, the 26s past its end included.
long PictureFilePosition(int slot);
