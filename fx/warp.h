#pragma once
// The displacement warp: every pixel of a rectangle fetched from a position moved by two
// wave tables indexed by a phase.

#include <cstdint>

#include "fx/tables.h"
#include "gfx/buffers.h"

// Separable: dx = TX[k + x], dy = TY[k + y]; crossed: dx = TX[k + y], dy = TY[k + x].
enum class WarpForm { Separable, Crossed };

// The rectangle x0..x1, y0..y1 is inclusive and kept to the frame. Source positions wrap
// modulo 65536, reading the whole block.
void WarpBuffer(Buffer source, Buffer destination, int x0, int x1, int y0, int y1,
                const WarpTable& tx, const WarpTable& ty, WarpForm form, std::uint16_t k);
