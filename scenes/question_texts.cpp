/*
 * Shows a repeated first question line that alternates with two second lines, switched on rows 16,
 * 32 and 48. Each next card is drawn into Buffer0 before the wait, so it appears on the row. Then
 * the scene clears the working buffers, fades out and leaves the title ramp set for position 10.
 */
#include "fx/tables.h"
#include "gfx/buffers.h"
#include "gfx/palette.h"
#include "gfx/text.h"
#include "scenes/scenes.h"
#include "show/music_sync.h"
#include "show/scene_state.h"

namespace {

const Text FirstQuestion = "  Voitko olla varma   ";

// A 22-character line at x = 0 spills its last glyph into columns 0..3 of the rows below.
void ClearLeftColumns(Buffer frame) {
  // Five columns are cleared, one more than the spill reaches.
  for (int y = 0; y < FrameHeight; ++y) std::fill_n(frame + y * FrameWidth, 5, 0);
}

void DrawQuestion(int x, Text text) {
  ClearBuffer(Buffer0);
  DrawText(x, 70, text, Buffer0);
  if (x == 0) ClearLeftColumns(Buffer0);
}

}  // namespace

void PlayQuestionTexts() {
  DrawQuestion(7, FirstQuestion);
  CopyBuffer(Buffer0, Screen);
  FadeDown(5);
  DrawQuestion(0, "että katsot tätä demoa");
  WaitRow(16);
  CopyBuffer(Buffer0, Screen);
  DrawQuestion(7, FirstQuestion);
  WaitRow(32);
  CopyBuffer(Buffer0, Screen);
  DrawQuestion(0, "että seuraava on phong");
  WaitRow(48);
  CopyBuffer(Buffer0, Screen);
  for (Buffer b : {Buffer0, Buffer1, Buffer2, Buffer3, Buffer4}) ClearBuffer(b);
  // Clearing LeaveFlag lets the picture animation run; its passes stop as soon as the flag is set,
  // and the word montage leaves it set.
  LeaveFlag = false;
  WaitRow(56);
  FadeOut(5);
  ClearBuffer(Screen);
  ShowPalette(TitleRamp);
  CurrentPalette = TitleRamp;
  WaitPosition(10);
}
