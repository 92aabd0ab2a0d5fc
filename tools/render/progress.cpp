/*
 * Draws one bar on standard error. Phase moves the bar's start past the previous phase's share,
 * and Reached maps a fraction of the current phase onto the whole bar. Redraws come at most every
 * 100 ms, and Finish draws the bar full. Once anything is drawn, the destructor ends the line.
 */
#include "tools/render/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

Progress::~Progress() {
  if (shown_) std::fputc('\n', stderr);
}

void Progress::Finish() {
  done_ = 1;
  shown_ = true;
  Draw();
}

bool Progress::Wanted() {
  return isatty(STDERR_FILENO) == 1;
}

void Progress::Phase(std::string name, double share) {
  phaseStart_ += share_;
  share_ = share;
  name_ = std::move(name);
  shown_ = false;  // a new name is drawn at once
  Reached(0);
}

void Progress::Reached(double fraction) {
  // Both clamps keep the bar within 0 to 1: with phaseStart 0.5 and share 0.3, a fraction of 0.5
  // gives 0.65.
  done_ = std::clamp(phaseStart_ + share_ * std::clamp(fraction, 0.0, 1.0), 0.0, 1.0);
  const Clock::time_point now = Clock::now();
  if (shown_ && now - drawn_ < std::chrono::milliseconds(100)) return;
  drawn_ = now;
  shown_ = true;
  Draw();
}

void Progress::Draw() {
  constexpr int Width = 30;
  const double seconds = std::chrono::duration<double>(Clock::now() - began_).count();
  const int filled = static_cast<int>(done_ * Width);
  std::string left = "";
  if (done_ >= 0.01 && done_ < 1) {
    // The time so far is scaled by the work left: 20 s at 0.25 done gives 60 s left. Below 1% done
    // no estimate is shown.
    left = std::to_string(std::lround(seconds / done_ * (1 - done_))) + " s left";
  }
  std::fprintf(stderr, "\r\033[K[%s%s] %3.0f%%  %s  %s", std::string(filled, '#').c_str(),
               std::string(Width - filled, '.').c_str(), done_ * 100, name_.c_str(), left.c_str());
  std::fflush(stderr);
}
