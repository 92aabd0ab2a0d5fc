#pragma once
// A song as the music kit plays it: frames rendered on demand, and stamps telling which
// order position and row stand at any frame. The module rendered by libopenmpt is one;
// the web's soundtrack, rendered ahead with its table of rows, is the other.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

inline constexpr int MixRate = 44100;

struct MusicStamp {
  std::uint64_t frame = 0;  // frames rendered when the player stood at this order and row
  std::uint16_t order = 0;
  std::uint16_t row = 0;
  bool SamePlace(const MusicStamp& other) const { return order == other.order && row == other.row; }
};

class Song {
 public:
  // Stamps are taken once per sub-block: a change is seen at the end of the sub-block it
  // falls in.
  static constexpr std::size_t SubBlockFrames = 64;

  virtual ~Song() = default;
  // Renders interleaved stereo 16-bit frames; called from one thread only.
  virtual void Render(std::int16_t* out, std::size_t frames) = 0;
  virtual std::uint64_t FramesRendered() const = 0;
  // Safe from any thread.
  virtual MusicStamp StampAt(std::uint64_t frame) const = 0;
  // The first change of order or row after this frame among those rendered so far.
  virtual std::optional<MusicStamp> ChangeAfter(std::uint64_t frame) const = 0;
};

// Makes the song of a module file's bytes; throws std::exception when it cannot.
using SongLoader = std::function<std::unique_ptr<Song>(const std::vector<std::uint8_t>& file)>;
