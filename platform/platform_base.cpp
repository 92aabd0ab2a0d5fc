#include "platform/platform_base.h"

#include <cstdlib>
#include <utility>

PlatformBase::PlatformBase(std::filesystem::path dataDirectory, std::unique_ptr<MusicKit> music)
    : dataDirectory_(std::move(dataDirectory)), music_(std::move(music)) {}

void* PlatformBase::AllocateBlock(std::size_t size) {
  return std::malloc(size);
}
void PlatformBase::ReleaseBlock(void* block) {
  std::free(block);
}

void PlatformBase::SetDacEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green,
                               std::uint8_t blue) {
  std::uint8_t* entry = &dac_[3 * index];
  if (entry[0] == red && entry[1] == green && entry[2] == blue) return;
  entry[0] = red;
  entry[1] = green;
  entry[2] = blue;
  changed_ = true;
}

std::string PlatformBase::DataPath(std::string_view name) {
  return (dataDirectory_ / std::filesystem::path(name)).string();
}

void PlatformBase::ClearScreenAndDac() {
  screen_.fill(0);
  dac_.fill(0);
  changed_ = true;
}
