#pragma once
// Turns a colour picture into palette indices: 255 colours found by median cut, plus black.

#include <vector>

#include "tools/data/recipes.h"
#include "tools/data/vec3.h"

// colours: 64000 linear colours, 0..1 a component. The palette comes out ordered from dark to
// bright with black at index 0, so an index also reads as a brightness (the greetings add a
// quarter of one picture's indices to another's). Dithering spreads each pixel's rounding
// error to its neighbours.
Picture Quantize(const std::vector<Vec3>& colours, bool dither);
