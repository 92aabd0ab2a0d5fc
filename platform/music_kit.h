#pragma once
// The music kit: loads a Scream Tracker 3 module and plays it, reporting the order
// position and row being heard. A failing operation ends the program with a
// "MIDAS Error: " line (exit code 1).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio_output.h"
#include "platform/song.h"

struct MusicInformation {
  std::uint16_t Position = 0;
  std::uint16_t Row = 0;
};

struct MusicModuleRecord;
using MusicHandle = MusicModuleRecord*;

class MusicKit {
 public:
  // The device output is tried first; the silent one is taken when it is not there.
  MusicKit(std::unique_ptr<AudioOutput> device, std::unique_ptr<AudioOutput> silent,
           SongLoader load);
  ~MusicKit();

  void MusicSetDefaults();
  void MusicInit();
  MusicHandle MusicLoadModule(const std::string& fileName);
  void MusicStartModule(MusicHandle module, int extraChannels);
  void MusicGetInformation(MusicInformation** info);
  void MusicStopModule(MusicHandle module);
  void MusicFreeModule(MusicHandle module);
  void MusicClose();

  // For the exit path: stop, free and close whatever is still open, without failing.
  void CloseEverything();

  bool Initialised() const { return output_ != nullptr; }
  bool ModuleLoaded() const { return loaded_ != nullptr; }
  bool SilentDevice() const { return output_ == silent_.get(); }
  // The frame of the playing song at which the row heard now ends, if known; outputs that
  // render on demand render ahead up to maxAhead frames to find it.
  std::optional<std::uint64_t> HeardRowEnd(std::uint64_t maxAhead);
  std::uint64_t HeardFrame();
  MusicStamp HeardStamp();
  // The playing song's ChangeAfter.
  std::optional<MusicStamp> ChangeAfter(std::uint64_t frame) const;
  // What the show read at its last MusicGetInformation.
  const MusicInformation& LastInformation() const { return info_; }

 private:
  [[noreturn]] void Fail(const std::string& message);

  std::unique_ptr<AudioOutput> device_;
  std::unique_ptr<AudioOutput> silent_;
  SongLoader load_;
  AudioOutput* output_ = nullptr;
  MusicHandle playing_ = nullptr;
  std::unique_ptr<MusicModuleRecord> loaded_;
  MusicInformation info_;
  MusicStamp reported_;
};
