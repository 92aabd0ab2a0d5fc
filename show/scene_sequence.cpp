#include "show/scene_sequence.h"

#include <array>

#define SCENE(procedure)   \
  Scene {                  \
#procedure, &procedure \
  }

namespace {
const std::array<Scene, 0> Scenes = {};
}  // namespace

std::span<const Scene> SceneSequence() {
  return Scenes;
}
