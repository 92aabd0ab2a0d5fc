#pragma once
// The show's icon, cut from one of its own pictures: the black around the subject becomes
// transparent, a square (as the screen shows the picture, pixels 1.2 times as high as
// wide) is cut around what is left, and each size is averaged down from it.

#include "tools/png/png_io.h"

// Picture pixels not part of the background, with their colours.
struct Cutout {
  int width = 0, height = 0;
  std::vector<std::array<std::uint8_t, 4>> pixels;  // RGBA, alpha 0 or 255
};

// The black reached from the picture's border is the background.
Cutout CutOut(const png_io::IndexedImage& picture);

// A side x side icon of the square around the cutout's subject, every icon pixel the
// average of the picture area it covers.
png_io::RgbaImage IconOf(const Cutout& cutout, int side);
