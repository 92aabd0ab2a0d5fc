/*
 * Each scene mark from the machine closes the previous scene at its tick and music stamp, and
 * opens a new scene unless the name is null. Stopped closes an open last scene without marking it
 * ended, and the span queries filter the list.
 */
#include "tools/render/timeline.h"

#include <cstdio>

#include "platform/music_kit.h"

Timeline::Timeline(VirtualPlatform& machine) {
  // The callback holds `this`, so the Timeline must stay in place for as long as the machine can
  // send marks.
  machine.OnScene([this, &machine](const char* name, Ticks at) {
    const MusicStamp stamp = machine.Music().HeardStamp();
    if (!scenes_.empty()) {
      TimelineScene& last = scenes_.back();
      last.end = at;
      last.endStamp = stamp;
      last.ended = true;
    }
    if (name != nullptr) scenes_.push_back({name, at, at, stamp, stamp});
  });
}

void Timeline::Stopped(Ticks end, MusicStamp place) {
  // A scene already ended by a mark keeps that end.
  if (scenes_.empty() || scenes_.back().ended) return;
  scenes_.back().end = end;
  scenes_.back().endStamp = place;
}

std::vector<TimelineScene> Timeline::InSpan(ShowSpan span) const {
  std::vector<TimelineScene> in;
  for (const TimelineScene& s : scenes_) {
    // A scene is left out only if it ends at or before the span's start and also began before it,
    // so a zero-length scene at span.from stays in.
    const bool before = s.end <= span.from && s.start < span.from;
    if (!before && s.start < span.to) in.push_back(s);
  }
  return in;
}

void Timeline::Print(ShowSpan span) const {
  for (const TimelineScene& s : InSpan(span)) {
    std::printf(
        "{\"name\": \"%s\", \"start\": %.3f, \"end\": %.3f, \"position\": %u, \"row\": %u, "
        "\"end_position\": %u, \"end_row\": %u}\n",
        s.name.c_str(), static_cast<double>(s.start) / TicksPerSecond,
        static_cast<double>(s.end) / TicksPerSecond, s.startStamp.order, s.startStamp.row,
        s.endStamp.order, s.endStamp.row);
  }
}

std::string Timeline::ScenesBetween(Ticks from, Ticks to) const {
  std::string names;
  // Using to + 1 makes the half-open span include the tick `to` itself.
  for (const TimelineScene& s : InSpan({from, to + 1})) {
    if (s.ended && s.start == s.end) continue;  // a scene that showed nothing
    names += (names.empty() ? "" : "+") + s.name;
  }
  return names.empty() ? "-" : names;
}
