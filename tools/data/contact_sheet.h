#pragma once
// A review sheet of a data file: every picture in its own palette (the green title ramp for
// pictures without one), stretched to the 4:3 shape the screen gives them.

#include <string>
#include <vector>

#include "tools/data/recipes.h"

// Returns an error message, empty on success.
std::string WriteContactSheet(const std::string& path, const std::vector<Picture>& pictures);
