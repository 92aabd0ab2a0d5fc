/*
 * Lists the show's scenes in playing order, each paired with its own name by the SCENE macro, and
 * hands them out as a read-only span over one static array.
 */
#include "show/scene_sequence.h"

#include <array>

#include "scenes/scenes.h"

#define SCENE(procedure)   \
  Scene {                  \
#procedure, &procedure \
  }

namespace {
const std::array<Scene, 12> Scenes = {
    SCENE(PlayOpeningTitles), SCENE(PlayWordMontage),      SCENE(PlayTruthCards),
    SCENE(PlayMirrorMorph),   SCENE(PlayRotozoomer),       SCENE(PlayPaletteTransition),
    SCENE(PlayQuestionTexts), SCENE(PlayPictureAnimation), SCENE(PreparePictureSet),
    SCENE(PlayGreetings),     SCENE(PlayFlashWarps),       SCENE(PlayClosingTexts),
};
}  // namespace

std::span<const Scene> SceneSequence() {
  return Scenes;
}
