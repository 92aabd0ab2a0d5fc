#pragma once
// The part of the show's clock the outputs cover.

#include <limits>

#include "platform/native/virtual_platform.h"

struct ShowSpan {
  Ticks from = 0;
  Ticks to = std::numeric_limits<Ticks>::max();
  bool Contains(Ticks t) const { return t >= from && t < to; }
};
