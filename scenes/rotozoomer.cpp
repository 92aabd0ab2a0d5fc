/*
 * Plays a rotozoomer from position 5 until position 9. Each frame draws a rotated, zoomed XOR
 * texture into Buffer0, blurs it, copies it to Buffer1 and adds a quarter of Buffer2. Before
 * position 7 the frame gets a black border. From position 7 it is warped into Buffer3 instead,
 * inside the same window. RotoClock and RotoWarpOffset are shared scene state, so the motion
 * continues from their current values.
 */
#include <cstdint>

#include "fx/blur.h"
#include "fx/rotozoom.h"
#include "fx/tables.h"
#include "fx/warp.h"
#include "gfx/buffers.h"
#include "gfx/palette.h"
#include "scenes/scenes.h"
#include "show/music_sync.h"
#include "show/scene_state.h"

namespace {

constexpr int OverlayFirst = 1280, OverlayLast = 62389;
constexpr int WarpFrom = 7, SceneEnd = 9;

// Black to green to a pale green peak at 64 and back, twice over the 256 entries.
void WriteRotoPalette() {
  for (int i = 0; i < 256; ++i) {
    // The ramp repeats every 128 entries, and e is the place within each half. For example, entry
    // 160 gives e = 32, which is green (0,32,0). Entry 96 gives e = 96, the same colour on the way
    // down.
    const int e = i % 128;
    if (e == 0) {
      SetPaletteEntry(i, 0, 0, 0);
    } else if (e <= 31) {
      SetPaletteEntry(i, 0, e, 0);
    } else if (e <= 63) {
      SetPaletteEntry(i, e - 32, e, e - 32);
    } else if (e == 64) {
      SetPaletteEntry(i, 23, 63, 39);
    } else if (e <= 96) {
      SetPaletteEntry(i, 96 - e, 128 - e, 96 - e);
    } else {
      SetPaletteEntry(i, 0, 128 - e, 0);
    }
  }
}

struct RotoFrame {
  std::uint16_t startU, startV, zoom, angle;
};

// The grid swings, zooms and drifts with the frame clock.
RotoFrame AnimateRoto() {
  const int t = RotoClock;
  RotoFrame f{};
  // The angle reads the table at half the clock's rate and the pivot at a quarter. So the swing
  // repeats every 512 frames and the pivot's drift every 1024, while the start point and zoom
  // repeat every 256.
  f.angle = static_cast<std::uint16_t>((CosTable[(t / 2) % 256] + 256) / 8);
  f.startV = static_cast<std::uint16_t>((SinTable[t % 256] + 256) * 32);
  f.startU = static_cast<std::uint16_t>((CosTable[t % 256] + 256) * 32);
  f.zoom = static_cast<std::uint16_t>((CosTable[t % 256] + 290) * 2);
  PivotColumn = static_cast<std::uint16_t>((SinTable[(t / 4) % 256] + 256) / 4);
  PivotRow = static_cast<std::uint16_t>((CosTable[(t / 4) % 256] + 256) / 4);
  // The clock advances here, so each call is one frame of motion.
  RotoClock = static_cast<std::uint16_t>(t + 1);
  return f;
}

void AddOverlay() {
  for (int o = OverlayFirst; o <= OverlayLast; ++o) {
    Buffer1[o] = static_cast<std::uint8_t>(Buffer1[o] + (Buffer2[o] >> 2));
  }
}

// The same window as the warp shows: 11 columns each side, 5 rows on top, 6 below.
void BlackBorder(Buffer frame) {
  for (int y = 0; y < FrameHeight; ++y) {
    std::uint8_t* row = frame + y * FrameWidth;
    if (y <= 4 || y >= 194) {
      std::fill(row, row + FrameWidth, 0);
    } else {
      std::fill(row, row + 11, 0);
      std::fill(row + 309, row + FrameWidth, 0);
    }
  }
}

}  // namespace

void PlayRotozoomer() {
  ClearBuffer(Screen);
  WaitPosition(5);
  WriteRotoPalette();
  for (;;) {
    const RotoFrame f = AnimateRoto();
    Rotozoom(f.startU, f.startV, f.zoom, f.angle, 2, XorTexture, Buffer0);
    // This wait for the retrace is the loop's only pacing.
    WaitRetrace();
    BlurBuffer(Buffer0);
    CopyBuffer32(Buffer0, Buffer1);
    AddOverlay();
    PollMusic();
    // Before position 7, BlackBorder hides the same edges that the warp window leaves out.
    const bool warped = MusicInfo->Position >= WarpFrom;
    if (warped) {
      WarpBuffer(Buffer1, Buffer3, 11, 308, 5, 193, WarpTable2, WarpTable1, WarpForm::Separable,
                 RotoWarpOffset);
      RotoWarpOffset = static_cast<std::uint16_t>(RotoWarpOffset + 10);
    } else {
      BlackBorder(Buffer1);
    }
    CopyBuffer32(warped ? Buffer3 : Buffer1, Screen);
    // The scene ends only on position 9 exactly, checked after the frame is shown.
    if (MusicInfo->Position == SceneEnd) return;
  }
}
