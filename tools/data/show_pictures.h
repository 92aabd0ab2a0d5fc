#pragma once
// The three picture files of the show: which pictures, in which order and formats.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/data/recipes.h"

using PaletteLevels = std::array<std::uint8_t, 768>;  // DAC levels 0..63

struct PictureFile {
  std::string name;
  std::vector<Picture> pictures;
  std::vector<int> formats;    // one format code per picture
  PaletteLevels shownWithout;  // the palette the scenes show pictures without one in
};

// data.000, data.001 and data.003.
std::vector<PictureFile> ShowPictureFiles();
// The bytes of the file: its pictures encoded one after another.
std::vector<std::uint8_t> EncodePictureFile(const PictureFile& file);

// The title ramp: black through green (0..127), green to white (128..255).
PaletteLevels TitleRampLevels();
// Greys of a quarter of the index, as the mirror morph shows its picture.
PaletteLevels GreyRampLevels();
