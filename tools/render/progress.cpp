#include "tools/render/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

Progress::Progress(std::string label, Ticks start, Ticks total)
    : label_(std::move(label)), start_(start), total_(total) {}

Progress::~Progress() {
  if (!shown_) return;
  Draw(at_);
  std::fputc('\n', stderr);
}

bool Progress::Wanted() {
  return isatty(STDERR_FILENO) == 1;
}

void Progress::Reached(Ticks at) {
  at_ = at;
  const Clock::time_point now = Clock::now();
  if (at <= start_) began_ = now;  // the show runs up to the span without any work
  if (total_ <= start_ || (shown_ && now - drawn_ < std::chrono::milliseconds(100))) return;
  drawn_ = now;
  shown_ = true;
  Draw(at);
}

void Progress::Draw(Ticks at) {
  constexpr int Width = 30;
  const double done = std::clamp(static_cast<double>(at - start_) / (total_ - start_), 0.0, 1.0);
  const double seconds = std::chrono::duration<double>(Clock::now() - began_).count();
  const double frames = static_cast<double>(at - start_) / TicksPerRetrace;
  const double rate = seconds > 0 ? frames / seconds : 0;
  const double left = rate > 0 ? (static_cast<double>(total_ - at) / TicksPerRetrace) / rate : 0;
  const int filled = static_cast<int>(done * Width);
  std::fprintf(stderr, "\r%s [%s%s] %3.0f%%  %6.0f frames/s  %4.0f s left ", label_.c_str(),
               std::string(filled, '#').c_str(), std::string(Width - filled, '.').c_str(),
               done * 100, rate, std::max(left, 0.0));
  std::fflush(stderr);
}
