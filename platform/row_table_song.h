#pragma once
// A song known only by its table of rows: the frames at which each order position and
// row begins, as the music kit saw them while rendering the soundtrack ahead. Its sound
// is played by someone else (the browser); rendering it only counts frames.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/song.h"

// One line per change: "frame order row", frames of the song from its first at 0.
std::string FormatRowTable(const std::vector<MusicStamp>& changes);
// Empty when the text is not such a table, the first change not at frame 0, or the frames
// not rising.
std::vector<MusicStamp> ParseRowTable(const std::string& text);

class RowTableSong : public Song {
 public:
  explicit RowTableSong(std::vector<MusicStamp> changes) : changes_(std::move(changes)) {}

  void Render(std::int16_t* out, std::size_t frames) override;
  std::uint64_t FramesRendered() const override { return rendered_; }
  MusicStamp StampAt(std::uint64_t frame) const override;
  std::optional<MusicStamp> ChangeAfter(std::uint64_t frame) const override;

 private:
  // The table's first entry after this frame.
  std::vector<MusicStamp>::const_iterator EntryAfter(std::uint64_t frame) const;

  std::vector<MusicStamp> changes_;
  std::uint64_t rendered_ = 0;
};
