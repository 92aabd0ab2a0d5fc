#pragma once
// One progress bar on standard error when it is a terminal, over the whole of the work: its
// phases follow each other along the bar, each its share of the time, each named as it
// goes; and the time left, from the time taken so far.

#include <chrono>
#include <string>

class Progress {
 public:
  Progress() = default;
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  static bool Wanted();

  // The next phase, taking `share` of the bar after the phases before.
  void Phase(std::string name, double share);
  void Rename(std::string name) { name_ = std::move(name); }
  // This fraction of the phase is done.
  void Reached(double fraction);
  // All is done: the bar is drawn full. Without it, as on a stop, the bar ends as it stood.
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  void Draw();

  std::string name_;
  double phaseStart_ = 0, share_ = 0, done_ = 0;
  Clock::time_point began_ = Clock::now(), drawn_;
  bool shown_ = false;
};
