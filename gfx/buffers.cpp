/*
 * Owns the six 65536-byte frame blocks and the Screen pointer, and wraps each whole-frame write so
 * that caption notes follow the pixels and the machine hears of screen writes. AllocateBuffers
 * must run before the frame helpers, and SetGraphicsMode sets Screen, which is null in text mode.
 */
#include "gfx/buffers.h"

#include <array>
#include <cstring>

#include "gfx/captions.h"
#include "platform/platform.h"
#include "platform/program_exit.h"

Buffer Screen = nullptr;
Buffer Buffer0 = nullptr, Buffer1 = nullptr, Buffer2 = nullptr, Buffer3 = nullptr,
       Buffer4 = nullptr, Buffer5 = nullptr;

namespace {
const std::array<Buffer*, 6> AllBuffers = {&Buffer0, &Buffer1, &Buffer2,
                                           &Buffer3, &Buffer4, &Buffer5};

void NoteWrite(Buffer destination) {
  // Only writes that land on Screen are reported to the machine.
  if (destination == Screen) Machine().ScreenWritten();
}
}  // namespace

int WritableLength(Buffer buffer) {
  // Every other pointer, Screen included, gets the 64000-byte frame length.
  return (buffer == Buffer0 || buffer == Buffer4) ? BlockSize : FrameSize;
}

void ClearBuffer(Buffer buffer) {
  std::memset(buffer, 0, FrameSize);
  ForgetTexts(buffer);
  NoteWrite(buffer);
}

void CopyBuffer(Buffer source, Buffer destination) {
  std::memcpy(destination, source, FrameSize);
  CarryTexts(source, destination);
  NoteWrite(destination);
}

// The same copy as CopyBuffer: the 32-bit moves were a speed matter of the old machine.
void CopyBuffer32(Buffer source, Buffer destination) {
  CopyBuffer(source, destination);
}

void WaitRetrace() {
  Machine().WaitRetrace();
}

void LimitFrameRate() {
  Machine().LimitFrameRate();
}

void AllocateBuffers() {
  for (Buffer* buffer : AllBuffers) {
    void* block = Machine().AllocateBlock(BlockSize);
    if (block == nullptr) RuntimeError(203, "heap overflow");
    // The margin of the 64000-byte frames must read 0; zeroing the whole block does it.
    std::memset(block, 0, BlockSize);
    *buffer = static_cast<Buffer>(block);
    // This also empties the caption notes kept for the new buffer.
    ClearBuffer(*buffer);
  }
}

void ReleaseBuffers() {
  for (Buffer* buffer : AllBuffers) {
    // Null pointers are skipped, so a buffer that was never allocated is not released.
    if (*buffer != nullptr) Machine().ReleaseBlock(*buffer);
    *buffer = nullptr;
  }
}

void SetGraphicsMode() {
  Machine().SetGraphicsMode();
  Screen = Machine().ScreenMemory();
  ForgetTexts(Screen);
}

void SetTextMode() {
  Machine().SetTextMode();
  Screen = nullptr;
}
