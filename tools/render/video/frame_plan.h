#pragma once
// The video's frames: one every 1/fps s of the span (70 by default, as the display
// refreshes); each shows the screen of its moment, so that a change lands on the first frame
// at or after it. A first run of the show looks at the screen on each and makes the plan of
// frames that the encoding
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
  VideoGrid(ShowSpan span, int fps) : span_(span), step_(TicksPerSecond / fps) {}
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
  Ticks TimeOf(std::int64_t frame) const { return span_.from + frame * step_; }

 private:
  ShowSpan span_;
  Ticks step_;
  std::int64_t next_ = 0;
  std::optional<std::uint64_t> version_;
};

// Frame rates the show's clock divides evenly, so that every frame has a tick of its own.
inline bool FrameRateFits(int fps) {
  return fps >= 1 && fps <= static_cast<int>(RefreshRate) && TicksPerSecond % fps == 0;
}

// A key frame every 3.6 s (every 250th at the show's own rate), where a player can start or
// seek to, as x264 would place them in a stream of every frame; it is encoded whole even
// inside a still. The interval is a time: at other rates it is as many frames as come closest.
inline constexpr Ticks KeyFrameEvery = 250 * TicksPerRetrace;
constexpr std::int64_t KeyFrameInterval(int fps) {
  return (KeyFrameEvery * fps + TicksPerSecond / 2) / TicksPerSecond;
}

struct PlannedFrame {
  bool encoded = false;  // a change of the screen or a key frame; else a repeat
  bool key = false;
  bool held = false;        // its picture is still on the screen at the next refresh
  std::int64_t change = 0;  // which change of the screen it shows, from 0
};

class FramePlan {
 public:
  explicit FramePlan(int fps = RefreshRate) : fps_(fps), keyInterval_(KeyFrameInterval(fps)) {}
  // The frames that change the screen (ascending, the first 0) among `frames`.
  FramePlan(const std::vector<std::int64_t>& changes, std::int64_t frames, int fps = RefreshRate);
  // The next frame of the grid, as the first run saw it.
  void Add(bool changed);

  int Fps() const { return fps_; }
  std::int64_t KeyInterval() const { return keyInterval_; }
  bool IsKey(std::int64_t frame) const { return frame % keyInterval_ == 0; }
  std::int64_t Frames() const { return static_cast<std::int64_t>(frames_.size()); }
  const PlannedFrame& operator[](std::int64_t frame) const {
    return frames_[static_cast<std::size_t>(frame)];
  }
  const std::vector<std::int64_t>& Changes() const { return changes_; }

  // The song's table of rows from the first run: the encoding processes follow the music
  // by it instead of rendering it.
  std::vector<MusicStamp> rows;

 private:
  int fps_;
  std::int64_t keyInterval_;
  std::vector<PlannedFrame> frames_;
  std::vector<std::int64_t> changes_;
};

struct Segment {
  std::int64_t first = 0, end = 0;  // frames [first, end); first is a key frame
  bool operator==(const Segment&) const = default;
};

// Segments covering every frame, cut at key frames, for that many processes to take in turn.
std::vector<Segment> PlanSegments(const FramePlan& plan, int processes);
