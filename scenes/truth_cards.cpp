/*
 * Shows two cards, each snapping to white and fading down into its text. The first is a single
 * line. At position 2 the pear lines follow, and the closing texts draw those again through
 * DrawPearLines.
 */
#include "gfx/buffers.h"
#include "gfx/palette.h"
#include "gfx/text.h"
#include "scenes/scenes.h"
#include "show/music_sync.h"

namespace {
// The whole screen white at once, and the fade starting from white.
void WhiteFlash() {
  SetAllPaletteEntries(63, 63, 63);
  CurrentPalette.fill(63);
}
}  // namespace

void PlayTruthCards() {
  WhiteFlash();
  ClearBuffer(Buffer0);
  DrawText(5, 70, "on vain yksi totuus:", Buffer0);
  CopyBuffer(Buffer0, Screen);
  FadeDown(5);
  WaitPosition(2);
  WhiteFlash();
  ClearBuffer(Buffer0);
  DrawPearLines();
  CopyBuffer(Buffer0, Screen);
  FadeDown(10);
}

// Draws into Buffer0 without clearing it, so each caller clears the buffer first.
void DrawPearLines() {
  DrawText(5, 70, " päärynä on päärynä", Buffer0);
  DrawText(5, 90, "     on päärynä", Buffer0);
  DrawText(14, 110, "     ei omena. ", Buffer0);
}
