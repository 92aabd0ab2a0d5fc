/*
 * Ends the show in timed steps. The pear lines fade up in the title ramp at position 23. The
 * credits replace them on row 32, and a closing word replaces those at position 24. The palette
 * then fades out from row 8, and the scene waits for row 32.
 */
#include "fx/tables.h"
#include "gfx/buffers.h"
#include "gfx/palette.h"
#include "gfx/text.h"
#include "scenes/scenes.h"
#include "show/music_sync.h"

namespace {
void DrawCredits() {
  DrawText(10, 20, "       koodi    ", Buffer0);
  DrawText(10, 40, "       KERPO    ", Buffer0);
  DrawText(17, 80, "       musa     ", Buffer0);
  DrawText(17, 100, "    Vilmorakka  ", Buffer0);
  DrawText(10, 140, "        gfx     ", Buffer0);
  DrawText(17, 160, "    Ek Tarvola. ", Buffer0);
}
}  // namespace

// Each card is drawn into a cleared Buffer0 before its wait, so the copy to Screen falls exactly
// on the row. The cards never overlap.
void PlayClosingTexts() {
  TargetPalette = TitleRamp;
  ClearBuffer(Buffer0);
  DrawPearLines();
  CopyBuffer(Buffer0, Screen);
  WaitPosition(23);
  FadeUp(20);
  ClearBuffer(Buffer0);
  DrawCredits();
  WaitRow(32);
  CopyBuffer(Buffer0, Screen);
  ClearBuffer(Buffer0);
  DrawText(16, 90, "      loppu.    ", Buffer0);
  WaitPosition(24);
  CopyBuffer(Buffer0, Screen);
  WaitRow(8);
  FadeOut(30);
  WaitRow(32);
}
