// libFuzzer: any bytes as data.002, loaded by the music kit, played for a moment and asked
// where it is, as the show does. A module the kit refuses ends with its "MIDAS Error: "
// line and code 1; nothing may crash, hang or leak.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/music_kit.h"
#include "platform/native/module_player.h"
#include "platform/on_demand_output.h"
#include "platform/program_exit.h"

namespace {

const std::filesystem::path ModulePath =
    std::filesystem::temp_directory_path() / ("music-fuzz-" + std::to_string(::getpid()));

struct RemoveModuleAtExit {
  ~RemoveModuleAtExit() { std::filesystem::remove(ModulePath); }
} removeModuleAtExit;

void WriteModule(const std::uint8_t* data, std::size_t size) {
  std::ofstream file(ModulePath, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A tenth of a second heard at a time: the kit renders up to it when asked.
void PlayAWhile(MusicKit& kit, std::uint64_t& heard) {
  MusicInformation* info = nullptr;
  for (int poll = 0; poll < 4; ++poll) {
    heard += MixRate / 10;
    kit.MusicGetInformation(&info);
    if (info == nullptr) std::abort();
  }
  kit.HeardRowEnd(MixRate / 10);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteModule(data, size);
  std::uint64_t heard = 0;
  MusicKit kit(nullptr,
               std::make_unique<OnDemandOutput>([&heard] { return heard; },
                                                [](const std::int16_t*, std::size_t) {}),
               LoadModule);
  try {
    kit.MusicSetDefaults();
    kit.MusicInit();
    const MusicHandle module = kit.MusicLoadModule(ModulePath.string());
    kit.MusicStartModule(module, 0);
    PlayAWhile(kit, heard);
    kit.MusicStopModule(module);
    kit.MusicFreeModule(module);
    kit.MusicClose();
  } catch (const ProgramExit& exit) {
    if (exit.code != 1 || exit.line.rfind("MIDAS Error: ", 0) != 0) std::abort();
  }
  if (kit.Initialised() || kit.ModuleLoaded()) std::abort();
  return 0;
}
