/*
 * Finds where a music wait ends on the tick clock.
 */
#include "platform/show_clock.h"

#include "platform/music_kit.h"

namespace {
constexpr std::uint64_t LongestRowFrames = 30 * MixRate;
}

Ticks MusicMoveEnd(Ticks now, MusicKit& music) {
  const std::uint64_t heard = music.HeardFrame();
  const auto next = music.HeardRowEnd(LongestRowFrames);
  // With no row end within LongestRowFrames, waits that long; 441 frames ahead is 4410 ticks.
  const std::uint64_t target = next ? *next : heard + LongestRowFrames;
  return now + static_cast<Ticks>(target - heard) * TicksPerAudioFrame;
}
