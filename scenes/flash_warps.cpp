/*
 * Plays four warp blocks, one per pattern from position 18. Each block opens on a white flash and
 * warps the picture in Buffer0 into Buffer1 until its end position plays. Afterwards the closing
 * picture fades down from white and then out. Buffer5, Buffer4, SparePalette1 and SparePalette2
 * are read rather than loaded, so the picture set has to fill them first.
 */
#include <array>

#include "fx/tables.h"
#include "fx/warp.h"
#include "gfx/buffers.h"
#include "gfx/palette.h"
#include "scenes/scenes.h"
#include "show/music_sync.h"

namespace {

struct WarpBlock {
  std::uint16_t endPosition;
  WarpForm form;
  const WarpTable* tx;
  const WarpTable* ty;
};

// One block a pattern: a ripple, a stronger ripple, a stretch, a stronger stretch.
const std::array<WarpBlock, 4> WarpBlocks = {{
    {19, WarpForm::Crossed, &WarpTable4, &WarpTable3},
    {20, WarpForm::Crossed, &WarpTable6, &WarpTable5},
    {21, WarpForm::Separable, &WarpTable4, &WarpTable3},
    {22, WarpForm::Separable, &WarpTable6, &WarpTable5},
}};

// k is the warp's phase and steps 10 a frame. It equals 10 only after the first warp, so the
// picture's palette replaces the white flash once, on the first frame shown. The position is
// checked after each frame, so a block always shows at least one frame.
void PlayBlock(const WarpBlock& block) {
  SetAllPaletteEntries(63, 63, 63);
  unsigned k = 0;
  Delay(30);
  for (;;) {
    WarpBuffer(Buffer0, Buffer1, 0, 319, 20, 179, *block.tx, *block.ty, block.form, k);
    k += 10;
    CopyBuffer(Buffer1, Screen);
    if (k == 10) ShowTargetPalette();  // the picture's colours replace the flash
    LimitFrameRate();
    PollMusic();
    if (MusicInfo->Position == block.endPosition) return;
  }
}

void ShowClosingPicture() {
  SetAllPaletteEntries(63, 63, 63);
  TargetPalette = SparePalette2;
  CurrentPalette.fill(63);
  CopyBuffer(Buffer4, Screen);
  FadeDown(10);
  WaitRow(56);
  FadeOut(5);
}

}  // namespace

void PlayFlashWarps() {
  ClearBuffer(Screen);
  ClearBuffer(Buffer1);
  CopyBuffer(Buffer5, Buffer0);
  TargetPalette = SparePalette1;
  std::fill(Buffer0 + FrameSize, Buffer0 + BlockSize, 0);  // the warps read this margin
  WaitPosition(18);
  for (const WarpBlock& block : WarpBlocks) PlayBlock(block);
  ShowClosingPicture();
}
