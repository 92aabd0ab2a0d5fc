/*
 * Shared machine state: heap blocks straight from malloc and free, the DAC at three bytes an
 * entry, and a change flag that tells a machine to draw again.
 */
#include "platform/platform_base.h"

#include <cstdlib>
#include <utility>

PlatformBase::PlatformBase(DataFolders dataFolders, std::unique_ptr<MusicKit> music)
    : dataFolders_(std::move(dataFolders)), music_(std::move(music)) {}

void* PlatformBase::AllocateBlock(std::size_t size) {
  return std::malloc(size);
}
void PlatformBase::ReleaseBlock(void* block) {
  std::free(block);
}

void PlatformBase::SetDacEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green,
                               std::uint8_t blue) {
  // Index 255 starts at byte 765, the last entry of the 768-byte DAC.
  std::uint8_t* entry = &dac_[3 * index];
  // Setting the colour already there leaves changed_ alone, so a repeated palette costs no redraw.
  if (entry[0] == red && entry[1] == green && entry[2] == blue) return;
  entry[0] = red;
  entry[1] = green;
  entry[2] = blue;
  changed_ = true;
}

std::string PlatformBase::DataPath(std::string_view name) {
  return FindDataFile(dataFolders_, name);
}

void PlatformBase::ClearScreenAndDac() {
  screen_.fill(0);
  dac_.fill(0);
  changed_ = true;
}
