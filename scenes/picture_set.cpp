#include "gfx/buffers.h"
#include "gfx/palette.h"
#include "picture/picture_file.h"
#include "scenes/scenes.h"
#include "show/music_sync.h"

// The rest of data.003 where the closing scenes expect it, with its palettes kept.
void PreparePictureSet() {
  ClearBuffer(Screen);
  DecodePicture(Buffer1, 2);
  SparePalette1 = TargetPalette;
  CopyBuffer(Buffer1, Buffer5);
  DecodePicture(Buffer0, 2);
  TargetPalette[765] = TargetPalette[766] = TargetPalette[767] = 0;
  SparePalette3 = TargetPalette;
  DecodePicture(Buffer4, 2);
  SparePalette2 = TargetPalette;
  ClosePictureFile(2);
  TargetPalette = SparePalette3;
  CurrentPalette = SparePalette3;
  ShowTargetPalette();
  WaitPosition(14);
}
