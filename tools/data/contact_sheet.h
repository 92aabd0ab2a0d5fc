#pragma once
// A review sheet of a data file: every picture in its own palette, or in the one its scene shows
// it in when it carries none, stretched to the 4:3 shape the screen gives them.

#include <string>
#include <vector>

#include "tools/data/recipes.h"

using Levels = std::array<std::uint8_t, 768>;  // a palette as DAC levels 0..63

// The title ramp: black through green (0..127), green to white (128..255).
Levels TitleRampLevels();
// Greys of a quarter of the index.
Levels GreyRampLevels();

// Returns an error message, empty on success.
std::string WriteContactSheet(const std::string& path, const std::vector<Picture>& pictures,
                              const Levels& shownWithout);
