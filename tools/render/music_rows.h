#pragma once
// The table of rows of the soundtrack: where each order position and row begins in the
// song, as the music kit rendered it. The web page plays the soundtrack and looks the
// row up in this table.

#include <string>
#include <vector>

#include "platform/music_kit.h"

class MusicRows {
 public:
  // path: the file to write; none when empty.
  explicit MusicRows(std::string path) : path_(std::move(path)), changes_{MusicStamp{}} {}
  // The kit has rendered more of the song.
  void Rendered(const MusicKit& kit);
  const std::vector<MusicStamp>& Changes() const { return changes_; }
  // The order position and row at this frame of the song, as far as it was rendered.
  MusicStamp PlaceAt(std::uint64_t frame) const;
  // Writes the file; false (and `error`) when that fails.
  bool Finish();
  std::string error;

 private:
  std::string path_;
  std::vector<MusicStamp> changes_;
};
