#pragma once
// The show on a clock that moves only when the show waits: delays, retraces, frame
// slots and music waits jump straight to their end. Deterministic and fast; used by
// the tests and by demo-render.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/console_lines.h"
#include "platform/native/catch_up_machine.h"
#include "platform/native/module_player.h"
#include "platform/platform_base.h"
#include "platform/show_clock.h"

struct VirtualOptions {
  std::string dataDirectory = ".";
  bool dataBesideProgram = false;             // then the folders beside the program, as live
  std::optional<Ticks> escAt;                 // Esc goes down when the clock reaches this
  std::optional<long> escAtPoll;              // or at the n-th poll point (from 1)
  std::optional<int> failAllocation;          // the n-th heap block (from 0) is refused
  std::optional<Ticks> startAt;               // shown from this moment, caught up with before
  Ticks maxTicks = 20 * 60 * TicksPerSecond;  // a show still running then is stopped
  // A show that goes on polling this long in real time while its clock stands still
  // (a loop that lost its wait) is stopped rather than left to hang.
  std::chrono::milliseconds stillClockLimit{20000};
  SongLoader songLoader = LoadModule;
};

class VirtualPlatform : private CatchUpMachine, public PlatformBase {
 public:
  // The screen and DAC as they are have been shown from `from` until `to`.
  using ShownHandler = std::function<void(Ticks from, Ticks to)>;
  using AudioHandler = std::function<void(const std::int16_t* stereo, std::size_t frames)>;
  using SceneHandler = std::function<void(const char* name, Ticks at)>;

  explicit VirtualPlatform(VirtualOptions options = {});
  ~VirtualPlatform() override;

  void OnShown(ShownHandler handler) { onShown_ = std::move(handler); }
  void OnAudio(AudioHandler handler) { onAudio_ = std::move(handler); }
  void OnScene(SceneHandler handler) { onScene_ = std::move(handler); }

  void* AllocateBlock(std::size_t size) override;
  void ReleaseBlock(void* block) override;
  void WriteConsole(std::string_view text) override;
  void Delay(unsigned milliseconds) override { AdvanceTo(DelayEnd(now_, milliseconds)); }
  void SetGraphicsMode() override;
  void SetTextMode() override;
  void WaitRetrace() override { AdvanceTo(NextMultiple(now_, TicksPerRetrace)); }
  void ScreenWritten() override {
    PlatformBase::ScreenWritten();
    frameShownAt_ = now_;  // this clock shows a frame the moment it is written
  }
  void LimitFrameRate() override { AdvanceTo(FrameSlotEnd(now_, frameShownAt_)); }
  void PumpEvents() override;
  void IdleUntilMusicMoves() override;
  void SceneStarted(const char* name) override;

  int BlocksHeld() const { return blocksHeld_; }  // allocated and not yet released
  Ticks Now() const { return now_; }
  // The show's text as written, and as the live show would print it into a pipe.
  const std::string& Console() const { return console_; }
  const std::string& PipedConsole() const { return piped_; }
  bool GraphicsMode() const { return graphics_; }
  int BlocksAllocated() const { return blocksAllocated_; }
  long PollPoints() const { return polls_; }
  // The show was stopped for running past maxTicks.
  bool OutOfTime() const { return outOfTime_; }

 private:
  void AdvanceTo(Ticks to);
  void GuardStillClock();

  VirtualOptions options_;
  Ticks now_ = 0;
  Ticks frameShownAt_ = 0;
  bool escSent_ = false;
  bool outOfTime_ = false;
  bool graphics_ = false;
  int blocksAllocated_ = 0;
  int blocksHeld_ = 0;
  long polls_ = 0;
  Ticks lastPollTick_ = -1;
  std::chrono::steady_clock::time_point stillSince_;
  std::string console_;
  ConsoleLines pipe_{false};
  std::string piped_;
  ShownHandler onShown_;
  AudioHandler onAudio_;
  SceneHandler onScene_;
};
