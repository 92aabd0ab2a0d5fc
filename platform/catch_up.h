#pragma once
// A show started at a moment of its own, as a viewer asks to see it from there. Until that
// moment its clock jumps to the end of every wait and nothing is shown; the wait that
// passes the moment leaves the clock there, and the machine goes on live from it, the
// rest of that wait on its live clock. Every later wait then sees the show as it stands
// at that moment of a show played from its start.

#include "platform/show_clock.h"

class CatchUp {
 public:
  explicit CatchUp(Ticks moment) : moment_(moment) {}

  // A wait that ends at `to`: true when it jumped there, with nothing shown. The wait that
  // passes the moment first calls `goLive`, the clock standing at the moment; from then on
  // every wait is the machine's own.
  template <typename GoLive>
  bool Jumped(Ticks to, GoLive&& goLive) {
    if (live_) return false;
    if (to <= moment_) {
      now_ = to;
      return true;
    }
    now_ = moment_;
    live_ = true;
    goLive();
    return false;
  }

  Ticks Moment() const { return moment_; }
  // The jumping clock; it stands at the moment once live.
  Ticks Now() const { return now_; }
  bool Live() const { return live_; }

 private:
  Ticks moment_;
  Ticks now_ = 0;
  bool live_ = false;
};
