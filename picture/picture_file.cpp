#include "picture/picture_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "gfx/palette.h"
#include "picture/picture_format.h"
#include "platform/files.h"
#include "platform/program_exit.h"

std::array<PictureSlot, PictureSlotCount> PictureSlots;

namespace {

constexpr int NotOpenError = 103;
constexpr int NotOpenForReadingError = 104;

bool SlotExists(int slot) {
  return slot >= 0 && slot < PictureSlotCount;
}

PictureSlot* OpenSlot(int slot) {
  if (!SlotExists(slot) || PictureSlots[slot].file == nullptr) return nullptr;
  return &PictureSlots[slot];
}

[[noreturn]] void FileError(int error, std::string_view name) {
  RuntimeError(error, std::string(name) + ": " + std::generic_category().message(error));
}

[[noreturn]] void SlotError(int error, int slot, const char* what) {
  RuntimeError(error, "picture slot " + std::to_string(slot) + " " + what);
}

// Reads the next bytes of the slot's file into its buffer, after `taken` bytes were
// taken from it; returns how many came.
int RefillSlot(PictureSlot& slot, int taken) {
  slot.bufferStart += taken;
  int count = 0;
  const int error = ReadDataFile(slot.file, slot.bytes.data(), PictureReadSize, count);
  if (error != 0) FileError(error, slot.name);
  slot.ended = count == 0;
  return count;
}

// The slot's read buffer while a part of a picture is read. Its cursors are locals that
// no pixel store can reach, so they stay in registers; they go back to the slot at the end.
class ByteSource {
 public:
  explicit ByteSource(PictureSlot& slot)
      : slot_(slot), next_(slot.bytes.data() + slot.next), end_(slot.bytes.data() + slot.count) {}
  ~ByteSource() {
    slot_.next = static_cast<int>(next_ - slot_.bytes.data());
    slot_.count = static_cast<int>(end_ - slot_.bytes.data());
  }
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  std::uint8_t Take() {
    if (next_ < end_) [[likely]]
      return *next_++;
    if (!slot_.ended) Refill();
    if (next_ < end_) return *next_++;
    ++slot_.pastEnd;
    return EndOfFileByte;
  }

  void TakeBytes(std::uint8_t* to, int wanted) {
    while (wanted > 0 && !slot_.ended) {
      if (next_ == end_) Refill();
      const int taken = std::min(wanted, static_cast<int>(end_ - next_));
      std::memcpy(to, next_, static_cast<std::size_t>(taken));
      next_ += taken;
      to += taken;
      wanted -= taken;
    }
    std::memset(to, EndOfFileByte, static_cast<std::size_t>(wanted));
    slot_.pastEnd += wanted;
  }

  // True when every byte from here on is a 26 from beyond the end of the file.
  bool PastEnd() const { return slot_.ended; }

 private:
  void Refill() {
    const int count = RefillSlot(slot_, static_cast<int>(end_ - slot_.bytes.data()));
    next_ = slot_.bytes.data();
    end_ = next_ + count;
  }

  PictureSlot& slot_;
  const std::uint8_t* next_;
  const std::uint8_t* end_;
};

// Pixel n at position n. A run past the 64000th pixel goes on into the margin of a buffer
// that owns one and stops at the end of the buffer's block.
class RowWriter {
 public:
  explicit RowWriter(Buffer buffer)
      : to_(buffer), frameEnd_(buffer + FrameSize), blockEnd_(buffer + WritableLength(buffer)) {}
  bool Full() const { return to_ >= frameEnd_; }
  void Put(std::uint8_t value) { *to_++ = value; }
  void PutRun(std::uint8_t value, int length) {
    const auto stored = std::min(static_cast<std::ptrdiff_t>(length), blockEnd_ - to_);
    std::memset(to_, value, static_cast<std::size_t>(stored));
    to_ += stored;  // a run cut short at the end of the block has filled the frame
  }

 private:
  std::uint8_t* to_;
  std::uint8_t* frameEnd_;
  std::uint8_t* blockEnd_;
};

// Pixel n at ColumnOrderPosition(n); pixels past the 64000th have no place and are dropped.
class ColumnWriter {
 public:
  explicit ColumnWriter(Buffer buffer) : to_(buffer), lastRow_(buffer + FrameSize - FrameWidth) {}
  bool Full() const { return left_ <= 0; }
  void Put(std::uint8_t value) {
    Store(value);
    --left_;
  }
  void PutRun(std::uint8_t value, int length) {
    for (int i = std::min(length, left_); i > 0; --i) Store(value);
    left_ -= length;
  }

 private:
  void Store(std::uint8_t value) {
    *to_ = value;
    if (to_ >= lastRow_) {
      to_ -= FrameSize - FrameWidth - 1;  // from the foot of a column to the top of the next
    } else {
      to_ += FrameWidth;
    }
  }

  std::uint8_t* to_;
  std::uint8_t* lastRow_;
  int left_ = FrameSize;
};

// A code is read whole before the count is tested, so a run is always taken in full.
template <typename Writer>
void DecodeMarkerRuns(PictureSlot& slot, std::uint8_t marker, Writer out) {
  ByteSource in(slot);
  while (!out.Full()) {
    const std::uint8_t byte = in.Take();
    if (byte != marker) [[likely]] {
      out.Put(byte);
      continue;
    }
    std::uint32_t extraMarkers = 0;
    std::uint8_t lengthByte;
    while (true) {
      // With 26 as marker the endless 26s past the end never finish the run.
      if (marker == EndOfFileByte && in.PastEnd()) return;
      lengthByte = in.Take();
      if (lengthByte != marker) break;
      ++extraMarkers;
    }
    const std::uint8_t value = in.Take();
    out.PutRun(value, MarkerRunLength(extraMarkers, marker, lengthByte, value));
  }
}

template <typename Writer>
void DecodeThresholdRuns(PictureSlot& slot, std::uint8_t threshold, Writer out) {
  ByteSource in(slot);
  while (!out.Full()) {
    const std::uint8_t byte = in.Take();
    if (byte < threshold) [[likely]] {
      out.Put(byte);
      continue;
    }
    // With 26 as threshold the endless 26s past the end are runs of nothing.
    if (threshold == EndOfFileByte && in.PastEnd()) return;
    const std::uint8_t value = in.Take();
    out.PutRun(value, ThresholdRunLength(byte, threshold, value));
  }
}

// Each loop owns its reader and writer, as locals no pixel store can reach.
template <typename Writer>
void DecodeRuns(PictureSlot& slot, PixelCoding coding, std::uint8_t key, Writer out) {
  if (coding == PixelCoding::MarkerRuns) {
    DecodeMarkerRuns(slot, key, out);
  } else {
    DecodeThresholdRuns(slot, key, out);
  }
}

void ClosePictureSlot(PictureSlot& slot) {
  const PictureSlot closed = std::exchange(slot, PictureSlot{});
  const int error = CloseDataFile(closed.file);
  if (error != 0) FileError(error, closed.name);
}

// The slot to open a file in, closed first if it is open.
PictureSlot& EmptySlot(std::string_view name, int slot) {
  if (!SlotExists(slot)) FileError(EBADF, name);
  if (OpenSlot(slot) != nullptr) ClosePictureSlot(PictureSlots[slot]);
  return PictureSlots[slot];
}

}  // namespace

void OpenPictureFile(std::string_view name, int slot) {
  PictureSlot& opened = EmptySlot(name, slot);
  const int error = OpenDataFile(name, opened.file);
  if (error != 0) FileError(error, name);
  opened.name = name;
}

void OpenPictureBytes(std::span<const std::uint8_t> bytes, int slot) {
  constexpr std::string_view name = "bytes in memory";
  PictureSlot& opened = EmptySlot(name, slot);
  opened.file = OpenMemoryDataFile(bytes);
  opened.name = name;
}

void DecodePicture(Buffer buffer, int slot) {
  PictureSlot* open = OpenSlot(slot);
  if (open == nullptr) SlotError(NotOpenForReadingError, slot, "is not open for reading");
  int format;
  std::uint8_t key = 0;
  {
    ByteSource in(*open);
    std::array<std::uint8_t, PictureHeaderSize> header;
    in.TakeBytes(header.data(), PictureHeaderSize);
    format = header.back();
    if (format >= PictureFormatCount) return;
    if (FormatCoding(format) != PixelCoding::Raw) key = in.Take();
    if (FormatHasPalette(format)) in.TakeBytes(TargetPalette.data(), PaletteBytes);
    if (FormatCoding(format) == PixelCoding::Raw) {
      in.TakeBytes(buffer, FrameSize);
      return;
    }
  }
  if (FormatInColumns(format)) {
    DecodeRuns(*open, FormatCoding(format), key, ColumnWriter(buffer));
  } else {
    DecodeRuns(*open, FormatCoding(format), key, RowWriter(buffer));
  }
}

void ClosePictureFile(int slot) {
  PictureSlot* open = OpenSlot(slot);
  if (open == nullptr) SlotError(NotOpenError, slot, "is not open");
  ClosePictureSlot(*open);
}

void CloseAllPictureFiles() {
  for (PictureSlot& slot : PictureSlots) {
    if (slot.file != nullptr) CloseDataFile(slot.file);
    slot = PictureSlot{};
  }
}

long PictureFilePosition(int slot) {
  const PictureSlot& s = PictureSlots.at(static_cast<std::size_t>(slot));
  return s.bufferStart + s.next + s.pastEnd;
}
