#pragma once
// The video's frames: one every 1/70 s of the span, as the display refreshes. A first run
// of the show looks at the screen on each and makes the plan of frames that the encoding
// processes and the splicer both follow: which frames x264 encodes (the changes of the
// screen and the key frames) and which repeat the picture before. The frames are cut into
// segments at key frames, encoded side by side.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/song.h"
#include "tools/render/screen_picture.h"
#include "tools/render/show_span.h"

// Walks the grid along the show's clock.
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

// Every 250th frame (3.6 s) is a key frame, where a player can start or seek to, as x264
// would place them in a stream of every frame; it is encoded whole even inside a still.
inline constexpr std::int64_t KeyFrameInterval = 250;
inline bool IsKeyFrame(std::int64_t frame) {
  return frame % KeyFrameInterval == 0;
}

struct PlannedFrame {
  bool encoded = false;  // a change of the screen or a key frame; else a repeat
  bool key = false;
  bool held = false;        // its picture is still on the screen at the next refresh
  std::int64_t change = 0;  // which change of the screen it shows, from 0
};

class FramePlan {
 public:
  FramePlan() = default;
  // The frames that change the screen (ascending, the first 0) among `frames`.
  FramePlan(const std::vector<std::int64_t>& changes, std::int64_t frames);
  // The next frame of the grid, as the first run saw it.
  void Add(bool changed);

  std::int64_t Frames() const { return static_cast<std::int64_t>(frames_.size()); }
  const PlannedFrame& operator[](std::int64_t frame) const {
    return frames_[static_cast<std::size_t>(frame)];
  }
  const std::vector<std::int64_t>& Changes() const { return changes_; }

  // The song's table of rows from the first run: the encoding processes follow the music
  // by it instead of rendering it.
  std::vector<MusicStamp> rows;

 private:
  std::vector<PlannedFrame> frames_;
  std::vector<std::int64_t> changes_;
};

struct Segment {
  std::int64_t first = 0, end = 0;  // frames [first, end); first is a key frame
  bool operator==(const Segment&) const = default;
};

// Segments covering every frame, cut at key frames, for that many processes to take in turn.
std::vector<Segment> PlanSegments(const FramePlan& plan, int processes);
