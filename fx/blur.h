#pragma once
// The four-neighbour blur, in place and in ascending order.

#include "gfx/buffers.h"

// Reads the whole 65536-byte block (neighbours wrap modulo 65536); writes the frame.
void BlurBuffer(Buffer buffer);
