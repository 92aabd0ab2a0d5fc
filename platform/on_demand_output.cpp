#include "platform/on_demand_output.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "platform/song.h"

void OnDemandOutput::Play(Song* player) {
  // A device plays on until it is stopped, whether or not anyone asked what it played.
  RenderUpTo(HeardFrame());
  player_ = player;
  // A song handed over part-played goes on from where it is.
  if (player != nullptr) start_ = clock_() - player->FramesRendered();
}

std::uint64_t OnDemandOutput::HeardFrame() {
  return player_ ? clock_() - start_ : 0;
}

void OnDemandOutput::RenderUpTo(std::uint64_t frame) {
  if (player_ == nullptr) return;
  constexpr std::size_t chunk = 4096;
  scratch_.resize(2 * chunk);
  while (player_->FramesRendered() < frame) {
    const auto n =
        static_cast<std::size_t>(std::min<std::uint64_t>(chunk, frame - player_->FramesRendered()));
    player_->Render(scratch_.data(), n);
    if (sink_) sink_(scratch_.data(), n);
  }
}

std::unique_ptr<AudioOutput> MakeSilentOutput() {
  auto clock = [] {
    using namespace std::chrono;
    const auto ns = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<std::uint64_t>(ns / 1000) * MixRate / 1000000;
  };
  return std::make_unique<OnDemandOutput>(clock, nullptr);
}
