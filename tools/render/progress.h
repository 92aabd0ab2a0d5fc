#pragma once
// A progress bar on standard error when it is a terminal: how much of the show is done,
// frames of the show's 70 Hz clock made each second, and the time left.

#include <chrono>
#include <string>

#include "platform/native/virtual_platform.h"

class Progress {
 public:
  // total: where the work ends on the show's clock; 0 when unknown.
  Progress(std::string label, Ticks start, Ticks total);
  ~Progress();
  static bool Wanted();
  void Reached(Ticks at);

 private:
  using Clock = std::chrono::steady_clock;
  void Draw(Ticks at);

  std::string label_;
  Ticks start_, total_, at_ = 0;
  Clock::time_point began_ = Clock::now(), drawn_;
  bool shown_ = false;
};
