#pragma once
// The show's music module, compiled from the composition in soundtrack.txt.

#include <string_view>

#include "tools/s3m/s3m_writer.h"

// The text of soundtrack.txt, built into the program.
std::string_view SoundtrackText();

s3m::Song Soundtrack();
