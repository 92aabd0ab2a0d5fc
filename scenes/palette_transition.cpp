#include "fx/tables.h"
#include "gfx/palette.h"
#include "scenes/scenes.h"

// White everywhere, and everything ready for the next text to condense out of it.
void PlayPaletteTransition() {
  SetAllPaletteEntries(63, 63, 63);
  CurrentPalette.fill(63);
  TargetPalette = TitleRamp;
}
