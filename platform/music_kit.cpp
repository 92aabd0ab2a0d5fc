/*
 * Presents an audio output and a song loader as a handle-based music API. MusicInit chooses the
 * device output or the silent one. MusicLoadModule reads a file into the one loaded record, and
 * MusicStartModule hands its song to the output. The information calls report the order and row at
 * the frame being heard, never moving backwards. Handles are checked against the loaded and
 * playing records. Every failure goes through Fail, which closes everything before ending the
 * program.
 */
#include "platform/music_kit.h"

#include <fstream>
#include <iterator>
#include <new>
#include <vector>

#include "platform/program_exit.h"
#include "platform/timing_log.h"

// Owns the song; a MusicHandle is a raw pointer to the record held in loaded_.
struct MusicModuleRecord {
  std::unique_ptr<Song> song;
};

namespace {
// Requires "SCRM" at offsets 44 to 47; a file shorter than 48 bytes fails.
bool HasSignature(const std::vector<std::uint8_t>& file) {
  return file.size() >= 48 && file[44] == 'S' && file[45] == 'C' && file[46] == 'R' &&
         file[47] == 'M';
}
}  // namespace

MusicKit::MusicKit(std::unique_ptr<AudioOutput> device, std::unique_ptr<AudioOutput> silent,
                   SongLoader load)
    : device_(std::move(device)), silent_(std::move(silent)), load_(std::move(load)) {}

MusicKit::~MusicKit() {
  CloseEverything();
}

void MusicKit::MusicSetDefaults() {}

void MusicKit::MusicInit() {
  // A device that is absent or fails to open falls back to the silent output; only the silent
  // output failing is fatal.
  output_ = (device_ && device_->Open()) ? device_.get() : silent_.get();
  if (output_ == silent_.get() && !silent_->Open()) Fail("Unable to initialize sound device");
}

MusicHandle MusicKit::MusicLoadModule(const std::string& fileName) {
  if (!Initialised()) Fail("Sound device not initialized");
  std::ifstream in(fileName, std::ios::binary);
  if (!in) Fail("File does not exist");
  try {
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    if (!HasSignature(bytes)) Fail("Invalid module file");
    // A new load replaces any earlier record, so an older handle no longer matches.
    loaded_.reset(new MusicModuleRecord{load_(bytes)});
  } catch (const std::bad_alloc&) {
    Fail("Out of conventional memory");
  } catch (const ProgramExit&) {
    throw;
  } catch (const std::exception&) {
    Fail("Invalid module file");
  }
  return loaded_.get();
}

void MusicKit::MusicStartModule(MusicHandle module, int /*extraChannels*/) {
  if (module == nullptr || module != loaded_.get()) Fail("Invalid module handle");
  playing_ = module;
  // Reset so the new song's stamps are not held back by the old song's frame count.
  reported_ = {};
  output_->Play(module->song.get());
}

std::uint64_t MusicKit::HeardFrame() {
  return output_ ? output_->HeardFrame() : 0;
}

MusicStamp MusicKit::HeardStamp() {
  if (playing_ == nullptr) return reported_;
  const std::uint64_t heard = HeardFrame();
  // The output renders up to the heard frame first, so the song has a stamp for it.
  output_->RenderUpTo(heard);
  const MusicStamp stamp = playing_->song->StampAt(heard);
  // A stamp older than the last reported one is ignored. If frame 5000 was reported, a stamp at
  // 4800 leaves frame 5000's order and row in place.
  if (stamp.frame >= reported_.frame) {  // never backwards
    // How far the heard frame had moved past the row's first frame when it was reported.
    if (!stamp.SamePlace(reported_)) NoteTiming("row", stamp.row, heard - stamp.frame);
    reported_ = stamp;
  }
  return reported_;
}

void MusicKit::MusicGetInformation(MusicInformation** info) {
  const MusicStamp stamp = HeardStamp();
  info_.Position = stamp.order;
  info_.Row = stamp.row;
  *info = &info_;
}

std::optional<std::uint64_t> MusicKit::HeardRowEnd(std::uint64_t maxAhead) {
  if (playing_ == nullptr) return std::nullopt;
  const std::uint64_t heard = HeardFrame();
  // Renders ahead one sub-block at a time until a change after the heard frame appears or the
  // limit passes. The first pass renders up to the heard frame itself.
  for (std::uint64_t ahead = heard;; ahead += Song::SubBlockFrames) {
    if (auto next = playing_->song->ChangeAfter(heard)) return next->frame;
    if (ahead > heard + maxAhead) return std::nullopt;
    output_->RenderUpTo(ahead);
  }
}

std::optional<MusicStamp> MusicKit::ChangeAfter(std::uint64_t frame) const {
  if (playing_ == nullptr) return std::nullopt;
  return playing_->song->ChangeAfter(frame);
}

void MusicKit::MusicStopModule(MusicHandle module) {
  if (module == nullptr || module != playing_) Fail("Invalid module handle");
  output_->Play(nullptr);
  playing_ = nullptr;
}

void MusicKit::MusicFreeModule(MusicHandle module) {
  if (module == nullptr || module != loaded_.get()) Fail("Invalid module handle");
  // A playing module is stopped before it is freed.
  if (playing_ == module) MusicStopModule(module);
  loaded_.reset();
}

void MusicKit::MusicClose() {
  if (output_ != nullptr) output_->Close();
  output_ = nullptr;
}

void MusicKit::CloseEverything() {
  // Checks no handles, so it cannot fail and re-enter itself when called from Fail.
  if (playing_ != nullptr && output_ != nullptr) output_->Play(nullptr);
  playing_ = nullptr;
  loaded_.reset();
  MusicClose();
}

void MusicKit::Fail(const std::string& message) {
  CloseEverything();
  ExitProgram(1, "MIDAS Error: " + message);
}
