#pragma once
// The soundtrack on the show's clock, into a WAV file: silence until the music starts,
// then the music kit's frames where they are heard. Frames the kit renders ahead of the
// clock wait until the clock reaches them; those it never reaches are dropped.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/render/show_span.h"
#include "tools/render/wav_file.h"

class Soundtrack {
 public:
  Soundtrack(const std::string& path, ShowSpan span);
  // Frames rendered by the music kit for the song whose first frame is heard at the
  // show's audio frame songStart.
  void Rendered(std::uint64_t songStart, const std::int16_t* stereo, std::size_t frames);
  // The clock has reached this tick: what is known before it is final.
  void Reached(Ticks at);
  // The show ended at this tick; what was not rendered by then is silence.
  bool Finish(Ticks end);
  const std::string& Error() const { return wav_.error; }

 private:
  static std::uint64_t Frame(Ticks t) { return static_cast<std::uint64_t>(t / TicksPerAudioFrame); }
  void WriteUpTo(std::uint64_t frame);

  WavFile wav_;
  std::uint64_t first_, last_;  // the span in audio frames
  std::uint64_t next_;          // the next frame to write
  std::optional<std::uint64_t> songStart_;
  std::uint64_t pendingStart_ = 0;  // the frame of pending_'s first sample pair
  std::vector<std::int16_t> pending_;
};
