#pragma once
// The three picture files of the show: which pictures, in which order and formats.

#include <string>
#include <vector>

#include "gfx/palette.h"
#include "tools/data/recipes.h"

struct PictureFile {
  std::string name;
  std::vector<Picture> pictures;
  std::vector<int> formats;  // one format code per picture
  Palette shownWithout;      // the palette the scenes show pictures without one in
};

// data.000, data.001 and data.003.
std::vector<PictureFile> ShowPictureFiles();
// The bytes of the file: its pictures encoded one after another.
std::vector<std::uint8_t> EncodePictureFile(const PictureFile& file);
