/*
 * Draws greetings over a cycling background. Each frame shifts Buffer0's even columns, copies
 * Buffer0 into Buffer2 and adds a quarter of Buffer1's index. Inside the greeting window it stamps
 * a greeting at row 90. Black bars go over the top and bottom last. From position 17, Buffer1 is
 * blurred each frame, so the overlay softens. The scene ends at row 48 of position 17 with a fade.
 */
#include <array>

#include "fx/blur.h"
#include "gfx/buffers.h"
#include "gfx/palette.h"
#include "gfx/text.h"
#include "scenes/scenes.h"
#include "show/music_sync.h"

namespace {

const std::array<PlacedText, 19> GreetingTexts = {{
    {10, "        VOK     "}, {5, "      rakastaa  "},  {5, "                "},
    {5, "       murtel   "},  {5, "      pirkaso   "},  {10, "       rovek    "},
    {5, "     sulvanteri "},  {10, "        xr!     "}, {10, "        vuv     "},
    {5, "         jt     "},  {10, "      tarmeli   "}, {10, "      kolvari   "},
    {10, "    brummelakso "}, {10, "       nuvak    "}, {10, "       drime    "},
    {10, "      velkamo   "}, {5, "        ruvo    "},  {5, "        okso    "},
    {5, "                "},
}};
// Each greeting holds three frames, so the 19 entries take 57 frames of the window before k wraps
// to 0.
constexpr int FramesPerGreeting = 3;
constexpr int BarRows = 7;

// Even columns run down through the palette, 15 entries a frame.
void ShiftColours() {
  // The subtraction wraps modulo 256, so index 10 becomes 251: colours cycle instead of stopping
  // at 0.
  for (int p = 0; p < FrameSize; p += 2) Buffer0[p] = static_cast<std::uint8_t>(Buffer0[p] - 15);
}

void AddOverlay() {
  for (int i = 0; i < FrameSize; ++i) {
    // The shift keeps Buffer1's share within 0..63. The sum still wraps modulo 256.
    Buffer2[i] = static_cast<std::uint8_t>(Buffer2[i] + (Buffer1[i] >> 2));
  }
}

// Second half of position 14, all of 15, and 16 up to row 32.
bool InGreetingWindow() {
  const int position = MusicInfo->Position, row = MusicInfo->Row;
  return (position == 14 && row >= 32) || position == 15 || (position == 16 && row <= 32);
}

void DrawBars() {
  // The bars are drawn after the text, so they black out anything drawn on those rows.
  std::fill_n(Buffer2, BarRows * FrameWidth, 0);
  std::fill_n(Buffer2 + FrameSize - BarRows * FrameWidth, BarRows * FrameWidth, 0);
}

}  // namespace

void PlayGreetings() {
  int k = 0, f = 0;
  for (;;) {
    ShiftColours();
    CopyBuffer(Buffer0, Buffer2);
    AddOverlay();
    if (MusicInfo->Position == 17) BlurBuffer(Buffer1);
    if (InGreetingWindow()) {
      DrawText(GreetingTexts[k].x, 90, GreetingTexts[k].text, Buffer2);
      if (++f == FramesPerGreeting) {
        ++k;
        f = 0;
      }
    }
    if (k == static_cast<int>(GreetingTexts.size())) k = 0;
    DrawBars();
    CopyBuffer(Buffer2, Screen);
    LimitFrameRate();
    PollMusic();
    if (MusicInfo->Position == 17 && MusicInfo->Row >= 48) break;
  }
  FadeOut(5);
}
