#pragma once
// A review sheet of a picture file: every picture in its own palette, or in the one its scene
// shows it in when it carries none, stretched to the 4:3 shape the screen gives them.

#include <string>

#include "tools/data/show_pictures.h"

// Returns an error message, empty on success.
std::string WriteContactSheet(const std::string& path, const PictureFile& file);
