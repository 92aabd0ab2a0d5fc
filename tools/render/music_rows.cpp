#include "tools/render/music_rows.h"

#include <fstream>

#include "platform/row_table_song.h"

void MusicRows::Rendered(const MusicKit& kit) {
  while (const auto change = kit.ChangeAfter(changes_.back().frame)) changes_.push_back(*change);
}

bool MusicRows::Finish() {
  if (path_.empty()) return true;
  std::ofstream out(path_, std::ios::binary);
  out << FormatRowTable(changes_);
  out.close();
  if (!out) error = "cannot write " + path_;
  return error.empty();
}
