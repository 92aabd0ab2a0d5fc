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

// The slot's read buffer while one picture is decoded. Its counters stay in locals, out
// of reach of the pixel stores, and go back to the slot when the picture is done.
class ByteSource {
 public:
  explicit ByteSource(PictureSlot& slot)
      : slot_(slot), bytes_(slot.bytes.data()), next_(slot.next), count_(slot.count) {}
  ~ByteSource() {
    slot_.next = next_;
    slot_.count = count_;
  }
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  std::uint8_t Take() {
    if (next_ < count_) [[likely]]
      return bytes_[next_++];
    return TakeFromNextRead();
  }

  void TakeBytes(std::uint8_t* to, int wanted) {
    while (wanted > 0 && !slot_.ended) {
      if (next_ == count_) Refill();
      const int taken = std::min(wanted, count_ - next_);
      std::memcpy(to, bytes_ + next_, static_cast<std::size_t>(taken));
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
    slot_.bufferStart += count_;
    next_ = 0;
    const int error = ReadDataFile(slot_.file, bytes_, PictureReadSize, count_);
    if (error != 0) FileError(error, slot_.name);
    slot_.ended = count_ == 0;
  }

  std::uint8_t TakeFromNextRead() {
    if (!slot_.ended) Refill();
    if (next_ < count_) return bytes_[next_++];
    ++slot_.pastEnd;
    return EndOfFileByte;
  }

  PictureSlot& slot_;
  std::uint8_t* bytes_;
  int next_, count_;
};

// Pixel n at position n. A run past the 64000th pixel goes on into the margin of a buffer
// that owns one and stops at the end of the buffer's block.
class RowWriter {
 public:
  explicit RowWriter(Buffer buffer) : buffer_(buffer), limit_(WritableLength(buffer)) {}
  int Count() const { return n_; }
  void Put(std::uint8_t value) { buffer_[n_++] = value; }
  void PutRun(std::uint8_t value, int length) {
    const int stored = std::clamp(limit_ - n_, 0, length);
    std::memset(buffer_ + n_, value, static_cast<std::size_t>(stored));
    n_ += length;
  }

 private:
  Buffer buffer_;
  int limit_;
  int n_ = 0;
};

// Pixel n at ColumnOrderPosition(n); pixels past the 64000th have no place and are dropped.
class ColumnWriter {
 public:
  explicit ColumnWriter(Buffer buffer) : buffer_(buffer) {}
  int Count() const { return n_; }
  void Put(std::uint8_t value) {
    buffer_[position_] = value;
    Advance();
    ++n_;
  }
  void PutRun(std::uint8_t value, int length) {
    const int stored = std::min(length, FrameSize - n_);
    for (int i = 0; i < stored; ++i) {
      buffer_[position_] = value;
      Advance();
    }
    n_ += length;
  }

 private:
  void Advance() {
    position_ += FrameWidth;
    if (++row_ == FrameHeight) {
      row_ = 0;
      position_ -= FrameSize - 1;  // from below the column to the top of the next
    }
  }

  Buffer buffer_;
  int n_ = 0, row_ = 0, position_ = 0;
};

// A code is read whole before the count is tested, so a run is always taken in full.
template <typename Writer>
void DecodeMarkerRuns(ByteSource& in, std::uint8_t marker, Writer& out) {
  while (out.Count() < FrameSize) {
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
void DecodeThresholdRuns(ByteSource& in, std::uint8_t threshold, Writer& out) {
  while (out.Count() < FrameSize) {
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

template <typename Writer>
void DecodeRuns(ByteSource& in, PixelCoding coding, std::uint8_t key, Writer&& out) {
  if (coding == PixelCoding::MarkerRuns) {
    DecodeMarkerRuns(in, key, out);
  } else {
    DecodeThresholdRuns(in, key, out);
  }
}

void ClosePictureSlot(PictureSlot& slot) {
  const PictureSlot closed = std::exchange(slot, PictureSlot{});
  const int error = CloseDataFile(closed.file);
  if (error != 0) FileError(error, closed.name);
}

}  // namespace

void OpenPictureFile(std::string_view name, int slot) {
  if (!SlotExists(slot)) FileError(EBADF, name);
  if (OpenSlot(slot) != nullptr) ClosePictureSlot(PictureSlots[slot]);
  PictureSlot& opened = PictureSlots[slot];
  const int error = OpenDataFile(name, opened.file);
  if (error != 0) FileError(error, name);
  opened.name = name;
}

void DecodePicture(Buffer buffer, int slot) {
  PictureSlot* open = OpenSlot(slot);
  if (open == nullptr) SlotError(NotOpenForReadingError, slot, "is not open for reading");
  ByteSource in(*open);
  std::array<std::uint8_t, PictureHeaderSize> header;
  in.TakeBytes(header.data(), PictureHeaderSize);
  const int format = header.back();
  if (format >= PictureFormatCount) return;
  const PixelCoding coding = FormatCoding(format);
  const std::uint8_t key = coding == PixelCoding::Raw ? 0 : in.Take();
  if (FormatHasPalette(format)) in.TakeBytes(TargetPalette.data(), PaletteBytes);
  if (coding == PixelCoding::Raw) {
    in.TakeBytes(buffer, FrameSize);
  } else if (FormatInColumns(format)) {
    DecodeRuns(in, coding, key, ColumnWriter(buffer));
  } else {
    DecodeRuns(in, coding, key, RowWriter(buffer));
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
