/*
 * Runs the show on a clock that moves only when the show waits: Delay, WaitRetrace, LimitFrameRate
 * and IdleUntilMusicMoves all end in AdvanceTo, which stops an overlong show and either jumps
 * silently while catching up to startAt or reports the stretch to onShown_. Audio is rendered on
 * demand from now_ and handed to onAudio_, while heap counts, console text and the Esc press are
 * kept for tests to check.
 */
#include "platform/native/virtual_platform.h"

#include <algorithm>

#include "platform/on_demand_output.h"
#include "platform/program_exit.h"

// The bases read `options` before it is moved into options_, as bases are built first; the audio
// clock is now_ in frames, e.g. tick 4410 at 10 ticks a frame is frame 441.
VirtualPlatform::VirtualPlatform(VirtualOptions options)
    : CatchUpMachine(options.startAt),
      PlatformBase(options.dataBesideProgram
                       ? FoldersBesideProgram(options.dataDirectory, RunningProgram())
                       : DataFolders{options.dataDirectory},
                   std::make_unique<MusicKit>(
                       Staged(std::make_unique<OnDemandOutput>(
                           [this] { return static_cast<std::uint64_t>(now_ / TicksPerAudioFrame); },
                           [this](const std::int16_t* stereo, std::size_t frames) {
                             // With no handler set, rendered audio is dropped.
                             if (onAudio_) onAudio_(stereo, frames);
                           })),
                       nullptr, options.songLoader)),
      options_(std::move(options)) {}

// The music kit is closed while the clock and the sink it calls are still here.
VirtualPlatform::~VirtualPlatform() {
  Music().CloseEverything();
}

void* VirtualPlatform::AllocateBlock(std::size_t size) {
  // A refused request is not counted, so from that request on every one is refused.
  if (options_.failAllocation && *options_.failAllocation == blocksAllocated_) return nullptr;
  // Counts every request that reached malloc; blocksHeld_ counts only those that succeeded.
  ++blocksAllocated_;
  void* block = PlatformBase::AllocateBlock(size);
  if (block != nullptr) ++blocksHeld_;
  return block;
}

void VirtualPlatform::ReleaseBlock(void* block) {
  // Null is not counted, matching AllocateBlock, so BlocksHeld returns to 0 once all are released.
  if (block != nullptr) --blocksHeld_;
  PlatformBase::ReleaseBlock(block);
}

void VirtualPlatform::WriteConsole(std::string_view text) {
  console_ += text;
  piped_ += pipe_.Write(text);
}

void VirtualPlatform::SetGraphicsMode() {
  graphics_ = true;
  ClearScreenAndDac();
}

void VirtualPlatform::SetTextMode() {
  graphics_ = false;
  piped_ += pipe_.TextMode();
}

void VirtualPlatform::PumpEvents() {
  // The first poll is number 1, as escAtPoll counts.
  ++polls_;
  GuardStillClock();
  const bool escTime = options_.escAt && now_ >= *options_.escAt;
  const bool escPoll = options_.escAtPoll && polls_ >= *options_.escAtPoll;
  // Esc goes down once, at whichever limit is reached first.
  if ((escTime || escPoll) && !escSent_) {
    escSent_ = true;
    PressKey(0x01);
  }
}

void VirtualPlatform::IdleUntilMusicMoves() {
  Ticks to = MusicMoveEnd(now_, Music());
  // A wait that might never end by itself stops where Esc goes down.
  if (options_.escAt && now_ < *options_.escAt) to = std::min(to, *options_.escAt);
  AdvanceTo(to);
}

void VirtualPlatform::GuardStillClock() {
  const auto realNow = std::chrono::steady_clock::now();
  // The first poll always starts timing, since lastPollTick_ begins at -1.
  if (now_ != lastPollTick_) {
    lastPollTick_ = now_;
    stillSince_ = realNow;
  } else if (realNow - stillSince_ > options_.stillClockLimit) {
    ExitProgram(3, "The show's clock stood still for " +
                       std::to_string(options_.stillClockLimit.count()) + " ms of real time");
  }
}

void VirtualPlatform::SceneStarted(const char* name) {
  if (onScene_) onScene_(name, now_);
}

void VirtualPlatform::AdvanceTo(Ticks to) {
  // Checked before the move, so the show ends without showing the overlong wait.
  if (to > options_.maxTicks) {
    outOfTime_ = true;
    ExitProgram(3, "The show did not end within " +
                       std::to_string(options_.maxTicks / TicksPerSecond) + " seconds");
  }
  const bool jumped = Jumped(to, [this] {
    now_ = Moment();
    GoLive();
  });
  if (jumped) {
    now_ = to;  // nothing shown
    return;
  }
  // A wait that ends at once, such as a late frame slot, is not reported.
  if (onShown_ && to > now_) onShown_(now_, to);
  now_ = to;
}
