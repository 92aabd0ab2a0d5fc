#pragma once
// The scenes as they followed each other on the show's clock, with the order position
// and row of the music heard when each began and ended.

#include <string>
#include <vector>

#include "platform/native/virtual_platform.h"
#include "tools/render/show_span.h"

struct TimelineScene {
  std::string name;
  Ticks start = 0, end = 0;
  MusicStamp startStamp, endStamp;
  bool ended = false;
};

class Timeline {
 public:
  // Listens to the machine's scene marks.
  explicit Timeline(VirtualPlatform& machine);
  // The show stopped at `end`, the song heard at `place`, without marking the end of its
  // last scene.
  void Stopped(Ticks end, MusicStamp place);
  // The scenes that overlap the span.
  std::vector<TimelineScene> InSpan(ShowSpan span) const;
  // One JSON line per scene that overlaps the span.
  void Print(ShowSpan span) const;
  // The names of the scenes on from `from` to `to`, joined by "+".
  std::string ScenesBetween(Ticks from, Ticks to) const;

 private:
  std::vector<TimelineScene> scenes_;
};
