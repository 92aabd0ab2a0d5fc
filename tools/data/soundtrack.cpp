/*
 * Compiles the built-in soundtrack text into a song, synthesising its instruments through
 * MakeInstrument.
 */
#include "tools/data/soundtrack.h"

#include <string>

#include "tools/data/instruments.h"
#include "tools/data/song_text.h"

s3m::Song Soundtrack() {
  return ParseSongText(std::string(SoundtrackText()), MakeInstrument);
}
