#pragma once
// The scenes in the order they play.

#include <span>

struct Scene {
  const char* name;
  void (*play)();
};

std::span<const Scene> SceneSequence();
