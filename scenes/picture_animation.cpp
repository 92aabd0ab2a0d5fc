#include "fx/blur.h"
#include "fx/tables.h"
#include "fx/warp.h"
#include "gfx/buffers.h"
#include "gfx/palette.h"
#include "picture/picture_file.h"
#include "scenes/scenes.h"
#include "show/music_sync.h"
#include "show/scene_state.h"

namespace {

constexpr unsigned FirstPhase = 194;

// Buffer2 holds this frame, Buffer3 the one before, Buffer5 the one before that.
void KeepHistory() {
  CopyBuffer(Buffer3, Buffer5);
  CopyBuffer(Buffer2, Buffer3);
  CopyBuffer(Buffer1, Buffer2);
}

// The current frame on top, the previous at half index under it, the one before at a
// quarter; index 0 lets the layer below show through.
void ComposeTrail() {
  for (int i = 0; i < FrameSize; ++i) Buffer4[i] = Buffer5[i] >> 2;
  for (int i = 0; i < FrameSize; ++i) {
    if (Buffer3[i] != 0) Buffer4[i] = Buffer3[i] >> 1;
  }
  for (int i = 0; i < FrameSize; ++i) {
    if (Buffer1[i] != 0) Buffer4[i] = Buffer1[i];
  }
}

void PlayPass(unsigned& phase) {
  OpenPictureFile("data.001", 1);
  for (FrameIndex = 0; FrameIndex <= 19; ++FrameIndex) {
    DecodePicture(Buffer0, 1);
    BlurBuffer(Buffer0);
    WarpBuffer(Buffer0, Buffer1, 0, 319, 0, 199, WarpTable2, WarpTable1, WarpForm::Separable,
               phase);
    phase += 10;
    KeepHistory();
    ComposeTrail();
    CopyBuffer(Buffer4, Screen);
    LimitFrameRate();
    PollMusic();
    if (MusicInfo->Position == 13 && MusicInfo->Row >= 48) LeaveFlag = true;
    if (LeaveFlag) break;
  }
  ClosePictureFile(1);
}

}  // namespace

void PlayPictureAnimation() {
  ClearBuffer(Screen);
  unsigned phase = FirstPhase;
  do {
    PlayPass(phase);
  } while (!LeaveFlag);
  FadeOut(5);
}
