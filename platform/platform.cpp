/*
 * Holds the current Platform; Machine() dereferences it, so SetMachine must come first.
 */
#include "platform/platform.h"

namespace {
Platform* current = nullptr;
}

Platform& Machine() {
  return *current;
}
void SetMachine(Platform* platform) {
  current = platform;
}
