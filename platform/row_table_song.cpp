/*
 * Writes and reads the row table as text, and answers stamps by binary search over it; Render only
 * writes silence and counts frames, so the position comes from FramesRendered and the table.
 */
#include "platform/row_table_song.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <sstream>

std::string FormatRowTable(const std::vector<MusicStamp>& changes) {
  std::string text;
  char line[64];
  for (const MusicStamp& s : changes) {
    // One line per stamp, e.g. frame 44100, order 2, row 16 gives "44100 2 16".
    std::snprintf(line, sizeof line, "%" PRIu64 " %u %u\n", s.frame, unsigned{s.order},
                  unsigned{s.row});
    text += line;
  }
  return text;
}

std::vector<MusicStamp> ParseRowTable(const std::string& text) {
  std::vector<MusicStamp> changes;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::uint64_t frame = 0;
    unsigned order = 0, row = 0;
    char rest = 0;
    // A fourth field means extra text on the line, so only exactly three numbers are accepted.
    const bool read =
        std::sscanf(line.c_str(), "%" SCNu64 " %u %u %c", &frame, &order, &row, &rest) == 3;
    // The first frame must be 0 and each next one strictly greater, so a repeated frame fails.
    const bool rising = changes.empty() ? frame == 0 : frame > changes.back().frame;
    // One bad line discards the whole table, not just that line.
    if (!read || !rising || order > 0xFFFF || row > 0xFFFF) return {};
    changes.push_back({frame, static_cast<std::uint16_t>(order), static_cast<std::uint16_t>(row)});
  }
  return changes;
}

void RowTableSong::Render(std::int16_t* out, std::size_t frames) {
  // Two samples per frame for interleaved stereo.
  std::fill(out, out + 2 * frames, std::int16_t{0});
  rendered_ += frames;
}

std::vector<MusicStamp>::const_iterator RowTableSong::EntryAfter(std::uint64_t frame) const {
  // The first entry whose frame is greater: with frames 0 and 1000, asking for 1000 gives the end.
  return std::upper_bound(changes_.begin(), changes_.end(), frame,
                          [](std::uint64_t f, const MusicStamp& s) { return f < s.frame; });
}

MusicStamp RowTableSong::StampAt(std::uint64_t frame) const {
  const auto after = EntryAfter(frame);
  // The last entry at or before the frame, or the default stamp when there is none, as with an
  // empty table.
  return after == changes_.begin() ? MusicStamp{} : *(after - 1);
}

std::optional<MusicStamp> RowTableSong::ChangeAfter(std::uint64_t frame) const {
  const auto after = EntryAfter(frame);
  if (after == changes_.end()) return std::nullopt;
  return *after;
}
