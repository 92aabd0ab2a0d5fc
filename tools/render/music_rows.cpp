#include "tools/render/music_rows.h"

#include <algorithm>
#include <fstream>

#include "platform/row_table_song.h"

void MusicRows::Rendered(const MusicKit& kit) {
  while (const auto change = kit.ChangeAfter(changes_.back().frame)) changes_.push_back(*change);
}

MusicStamp MusicRows::PlaceAt(std::uint64_t frame) const {
  const auto after =
      std::upper_bound(changes_.begin(), changes_.end(), frame,
                       [](std::uint64_t f, const MusicStamp& s) { return f < s.frame; });
  return *(after - 1);  // the first change is at frame 0
}

bool MusicRows::Finish() {
  if (path_.empty()) return true;
  std::ofstream out(path_, std::ios::binary);
  out << FormatRowTable(changes_);
  out.close();
  if (!out) error = "cannot write " + path_;
  return error.empty();
}
