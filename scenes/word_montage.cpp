/*
 * Shows words over the pictures of data.000. Each frame decodes the next picture into Buffer0,
 * blurs it, writes that picture's word and shows it, while palette entry 0 flashes once every
 * seven frames. Passes repeat until row 48 of position 1 sets LeaveFlag, which also cuts the
 * current pass short.
 */
#include <array>

#include "fx/blur.h"
#include "gfx/buffers.h"
#include "gfx/palette.h"
#include "gfx/text.h"
#include "picture/picture_file.h"
#include "scenes/scenes.h"
#include "show/music_sync.h"
#include "show/scene_state.h"

namespace {

// One word or phrase per picture of a pass.
const std::array<PlacedText, 20> MontageWords = {{
    {5, "     todellisuus"},    {5, "     todellisuus"},       {0, "    on todellisuus"},
    {5, "    mikä on totta"},   {5, "    voiko luottaa"},      {0, "        epäile"},
    {0, "      valehtelua"},    {0, "       vastusta"},        {0, "        pelkää"},
    {0, "   älä usko kaikkea"}, {0, "voit uskoa vain yhteen"}, {0, "   vain yksi totuus"},
    {5, "    mikä on totta"},   {5, "    voiko luottaa"},      {0, "        epäile"},
    {0, "      valehtelua"},    {0, "       vastusta"},        {0, "        pelkää"},
    {0, "   älä usko kaikkea"}, {0, "voit uskoa vain yhteen"},
}};

// The background flashes white, light grey, dark grey, black, then rests three pictures.
void FlashStep() {
  // FlashCounter is shared state that runs 1 to 7. Counts 4 to 7 set entry 0, and count 7 resets
  // it, so the cycle is seven pictures long.
  ++FlashCounter;
  switch (FlashCounter) {
    case 4:
      SetPaletteEntry(0, 63, 63, 63);
      break;
    case 5:
      SetPaletteEntry(0, 42, 42, 42);
      break;
    case 6:
      SetPaletteEntry(0, 21, 21, 21);
      break;
    case 7:
      SetPaletteEntry(0, 0, 0, 0);
      FlashCounter = 0;
      break;
    default:
      break;
  }
}

void PlayPass() {
  OpenPictureFile("data.000", 1);
  FrameIndex = 0;
  for (;;) {
    DecodePicture(Buffer0, 1);
    BlurBuffer(Buffer0);
    // FrameIndex runs 0 to 19, one entry of MontageWords for each picture.
    const PlacedText& word = MontageWords[FrameIndex];
    DrawText(word.x, 70, word.text, Buffer0);
    CopyBuffer(Buffer0, Screen);
    FlashStep();
    LimitFrameRate();
    PollMusic();
    if (MusicInfo->Row >= 48 && MusicInfo->Position == 1) LeaveFlag = true;
    // Forcing the last index ends the pass on the check below, so the picture file is still
    // closed.
    if (LeaveFlag) FrameIndex = 19;
    if (FrameIndex == 19) break;
    ++FrameIndex;
  }
  ClosePictureFile(1);
}

}  // namespace

void PlayWordMontage() {
  do {
    PlayPass();
  } while (!LeaveFlag);
}
