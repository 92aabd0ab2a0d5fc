#pragma once
// The show's clock in ticks, and where each of its waits ends on that clock. The virtual
// machine jumps to the end at once; the web machine jumps until its start moment and
// sleeps until its clock gets there from then on.

#include <algorithm>
#include <cstdint>

#include "platform/platform.h"
#include "platform/song.h"

class MusicKit;

// Ticks of 1/441000 s: whole numbers for milliseconds, retraces and audio frames.
using Ticks = std::int64_t;
inline constexpr Ticks TicksPerSecond = 441000;
inline constexpr Ticks TicksPerMillisecond = TicksPerSecond / 1000;
inline constexpr Ticks TicksPerRetrace = TicksPerSecond / RefreshRate;
inline constexpr Ticks TicksPerFrameSlot = FrameSlotMilliseconds * TicksPerMillisecond;
inline constexpr Ticks TicksPerAudioFrame = TicksPerSecond / MixRate;
// The latest moment of the show anyone may ask for, to start at or to look at: a day, far
// past the show's end and far within the clock's range.
inline constexpr int LatestMomentSeconds = 86400;

inline Ticks DelayEnd(Ticks now, unsigned milliseconds) {
  return now + milliseconds * TicksPerMillisecond;
}
inline Ticks NextMultiple(Ticks now, Ticks period) {
  return (now / period + 1) * period;
}
// A frame stays up a frame slot from when it was shown; a late one goes at once.
inline Ticks FrameSlotEnd(Ticks now, Ticks shownAt) {
  return std::max(now, shownAt + TicksPerFrameSlot);
}
// The next change of the row heard, or a long row later when the song says nothing.
Ticks MusicMoveEnd(Ticks now, MusicKit& music);
