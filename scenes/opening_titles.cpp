#include "gfx/buffers.h"
#include "gfx/palette.h"
#include "gfx/text.h"
#include "scenes/scenes.h"
#include "show/music_sync.h"

// Four title cards; each is drawn before the wait that shows it, so it changes on the row.
void PlayOpeningTitles() {
  DrawText(10, 70, "        VOK    ", Buffer0);
  CopyBuffer(Buffer0, Screen);
  FadeUp(20);
  ClearBuffer(Buffer0);
  DrawText(10, 70, "      esittää   ", Buffer0);
  WaitRow(8);
  CopyBuffer(Buffer0, Screen);
  ClearBuffer(Buffer0);
  DrawText(15, 70, "kaikki on valhetta", Buffer0);
  WaitRow(16);
  CopyBuffer(Buffer0, Screen);
  ClearBuffer(Buffer0);
  DrawText(10, 70, "on vain yksi totuus", Buffer0);
  WaitRow(24);
  CopyBuffer(Buffer0, Screen);
  WaitRow(34);
}
