/*
 * Appends timing lines to a log opened on first use.
 */
#include "platform/timing_log.h"

#include <chrono>
#include <cstdio>

namespace {
const auto ProgramStart = std::chrono::steady_clock::now();
}

void WriteTimingLine(std::string_view event, std::int64_t a, std::int64_t b) {
  // Opened once, replacing any old log; if it cannot open, every call returns at once.
  static std::FILE* log = std::fopen("demo-timing.log", "w");
  if (log == nullptr) return;
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - ProgramStart)
                      .count();
  std::fprintf(log, "%lld %.*s %lld %lld\n", static_cast<long long>(us),
               static_cast<int>(event.size()), event.data(), static_cast<long long>(a),
               static_cast<long long>(b));
  // Flushed after each line, so lines are written even when the program stops without closing it.
  std::fflush(log);
}
