/*
 * Loads a picture from data.003, fades it in mirrored left to right in the grey ramp, then morphs
 * the middle region back toward the upright picture. Buffer0 holds the upright picture, Buffer1
 * the mirror, and Buffer2 the picture shown while it morphs.
 */
#include "fx/tables.h"
#include "gfx/buffers.h"
#include "gfx/palette.h"
#include "picture/picture_file.h"
#include "scenes/scenes.h"
#include "show/music_sync.h"

namespace {

constexpr int MorphLeft = 72, MorphRight = 246, MorphTop = 10, MorphBottom = 194;
constexpr int LastMorphFrame = 127;

void MirrorInto(Buffer source, Buffer mirror) {
  for (int y = 0; y < FrameHeight; ++y) {
    for (int x = 0; x < FrameWidth; ++x) {
      mirror[y * FrameWidth + x] = source[y * FrameWidth + FrameWidth - 1 - x];
    }
  }
}

// Every displayed pixel of the region steps 2 toward the upright one and rests within 1.
void MorphStep() {
  for (int y = MorphTop; y <= MorphBottom; ++y) {
    for (int x = MorphLeft; x <= MorphRight; ++x) {
      const int p = y * FrameWidth + x;
      const int upright = Buffer0[p], shown = Buffer2[p];
      // The dead band of 1 stops a pixel from overshooting when its gap is odd. For example, shown
      // 10 and upright 13 step to 12, then stay there, because 13 is within 1 of 12.
      if (upright > shown + 1) {
        Buffer2[p] = static_cast<std::uint8_t>(shown + 2);
      } else if (upright < shown - 1) {
        Buffer2[p] = static_cast<std::uint8_t>(shown - 2);
      }
    }
  }
}

}  // namespace

void PlayMirrorMorph() {
  OpenPictureFile("data.003", 2);
  DecodePicture(Buffer0, 2);
  MirrorInto(Buffer0, Buffer1);
  CopyBuffer(Buffer1, Buffer2);
  WaitRow(48);
  FadeOut(10);
  WaitPosition(3);
  TargetPalette = GreyRamp;
  CopyBuffer(Buffer1, Screen);
  FadeUp(10);
  Delay(100);
  for (int m = 0;; ++m) {
    MorphStep();
    CopyBuffer(Buffer2, Screen);
    LimitFrameRate();
    PollMusic();
    // The scene ends on its 128th frame (m = 127). Reaching row 48 of position 4 ends it on the
    // current frame by forcing m.
    if (MusicInfo->Row >= 48 && MusicInfo->Position == 4) m = LastMorphFrame;
    if (m == LastMorphFrame) break;
  }
  FadeOut(5);
}
