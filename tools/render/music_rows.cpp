#include "tools/render/music_rows.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/row_table_song.h"
#include "tools/render/temporary_files.h"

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
  const std::string text = FormatRowTable(changes_);
  std::FILE* file = std::fopen(path_.c_str(), "wb");
  if (file == nullptr) {
    error = WriteError(path_, errno);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const int writeError = errno;
  // A full disk may show only as the last bytes are flushed, at the close.
  if (std::fclose(file) != 0 || !written) error = WriteError(path_, written ? errno : writeError);
  return error.empty();
}
