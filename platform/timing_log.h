#pragma once
// Timing of the live show for measurements, written only in builds configured with
// -DDEMO_TIMING_LOG=ON: one line per event to demo-timing.log in the current folder,
// microseconds since the program started.

#include <cstdint>
#include <string_view>

#ifdef DEMO_TIMING_LOG
inline constexpr bool TimingLogEnabled = true;
#else
inline constexpr bool TimingLogEnabled = false;
#endif

void WriteTimingLine(std::string_view event, std::int64_t a, std::int64_t b);

inline void NoteTiming(std::string_view event, std::int64_t a = 0, std::int64_t b = 0) {
  if constexpr (TimingLogEnabled) WriteTimingLine(event, a, b);
}
