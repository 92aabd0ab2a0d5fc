#pragma once
// The video's frames: one every 1/70 s of the span, as the display refreshes. The screen is
// looked at on each; a frame shows either a change or the same picture as the one before.
// The frames are cut into segments by their changes (the work), encoded side by side.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/song.h"
#include "tools/render/screen_picture.h"
#include "tools/render/show_span.h"

class VideoGrid {
 public:
  explicit VideoGrid(ShowSpan span) : span_(span) {}
  // Calls at(frame, changed) for each frame not yet looked at whose time is before `to`
  // and in the span, with what is shown; the first frame counts as a change.
  template <class At>
  void Shown(const ShownScreen& shown, Ticks to, At&& at) {
    for (Ticks t; (t = TimeOf(next_)) < to && span_.Contains(t); ++next_) {
      at(next_, version_ != shown.version);
      version_ = shown.version;
    }
  }
  std::int64_t Frames() const { return next_; }
  Ticks TimeOf(std::int64_t frame) const { return span_.from + frame * TicksPerRetrace; }

 private:
  ShowSpan span_;
  std::int64_t next_ = 0;
  std::optional<std::uint64_t> version_;
};

// The frames that change the screen, found by a run of the show before the video's, and
// the song's table of rows from that run: the encoding processes then need not render the
// music to follow it.
struct VideoChanges {
  std::vector<std::int64_t> changed;  // ascending
  std::int64_t frames = 0;            // all of the span's
  std::vector<MusicStamp> rows;
  // Whether the frame's picture is still on the screen at the next refresh.
  bool Held(std::int64_t frame) const;
};

// Every 250th frame (3.6 s) is a key frame, where a player can start or seek to, as x264
// would place them in a stream of every frame; it is encoded whole even inside a still.
inline constexpr std::int64_t KeyFrameInterval = 250;
inline bool IsKeyFrame(std::int64_t frame) {
  return frame % KeyFrameInterval == 0;
}

struct Segment {
  std::int64_t first = 0, end = 0;  // frames [first, end); first is a key frame
  bool operator==(const Segment&) const = default;
};

// Which frames x264 encodes: the key frames and every change; the others are repeats.
inline bool Encodes(std::int64_t frame, bool changed) {
  return changed || IsKeyFrame(frame);
}

// Segments covering every frame, cut at key frames, for that many processes to take in turn.
std::vector<Segment> PlanSegments(const VideoChanges& changes, int processes);
