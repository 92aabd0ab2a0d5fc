#pragma once
// An output that renders only when asked, up to the frame its clock says is heard:
// the silent device (monotonic clock, audio discarded) and the virtual sink.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/audio_output.h"

class OnDemandOutput : public AudioOutput {
 public:
  using Clock = std::function<std::uint64_t()>;  // frames elapsed, any origin
  using Sink = std::function<void(const std::int16_t* stereo, std::size_t frames)>;

  OnDemandOutput(Clock clock, Sink sink) : clock_(std::move(clock)), sink_(std::move(sink)) {}
  bool Open() override { return true; }
  void Close() override { Play(nullptr); }
  void Play(Song* player) override;
  std::uint64_t HeardFrame() override;
  void RenderUpTo(std::uint64_t frame) override;

 private:
  Clock clock_;
  Sink sink_;
  Song* player_ = nullptr;
  std::uint64_t start_ = 0;
  std::vector<std::int16_t> scratch_;
};

// The silent device: no sound card, the song advances by the monotonic clock.
std::unique_ptr<AudioOutput> MakeSilentOutput();
