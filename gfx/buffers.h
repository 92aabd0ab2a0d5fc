#pragma once
// Frames of 320x200 palette indices. Every block is 65536 bytes so that a wrapped
// 16-bit position never leaves it; only Buffer0 and Buffer4 ever write their margin.

#include <cstdint>

using Buffer = std::uint8_t*;

inline constexpr int FrameWidth = 320;
inline constexpr int FrameHeight = 200;
inline constexpr int FrameSize = FrameWidth * FrameHeight;  // 64000
inline constexpr int BlockSize = 65536;

extern Buffer Screen;
extern Buffer Buffer0, Buffer1, Buffer2, Buffer3, Buffer4, Buffer5;

// Bytes a buffer may be written at: 65536 for Buffer0 and Buffer4, which own their
// margin, 64000 for the other frames (their margin always reads 0).
int WritableLength(Buffer buffer);

void ClearBuffer(Buffer buffer);
void CopyBuffer(Buffer source, Buffer destination);
void CopyBuffer32(Buffer source, Buffer destination);
void WaitRetrace();
// Paces a free-running animation loop: one frame per slot of 50 ms of the show's clock.
void LimitFrameRate();

// Start-up: allocate Buffer0 to Buffer5 in order, clearing each; no memory ends the
// program with run-time error 203.
void AllocateBuffers();
void ReleaseBuffers();
// Mode 13h: the display opens, Screen is its index frame, all zero.
void SetGraphicsMode();
void SetTextMode();
