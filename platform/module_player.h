#pragma once
// One loaded module rendered block by block. After every sub-block it publishes a stamp
// (frames rendered so far, order, row) in a lock-free ring, so that another thread can
// tell which row is playing at any frame without touching the module.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace openmpt {
class module;
}

inline constexpr int MixRate = 44100;

struct MusicStamp {
  std::uint64_t frame = 0;  // frames rendered when the player stood at this order and row
  std::uint16_t order = 0;
  std::uint16_t row = 0;
  bool SamePlace(const MusicStamp& other) const { return order == other.order && row == other.row; }
};

class ModulePlayer {
 public:
  static constexpr std::size_t SubBlockFrames = 64;

  // Throws std::exception when the bytes are not a module libopenmpt can play.
  explicit ModulePlayer(const std::vector<std::uint8_t>& file);
  ~ModulePlayer();

  // Renders interleaved stereo 16-bit frames; called from one thread only.
  void Render(std::int16_t* out, std::size_t frames);
  std::uint64_t FramesRendered() const { return rendered_.load(std::memory_order_acquire); }

  // Safe from any thread.
  MusicStamp StampAt(std::uint64_t frame) const;
  std::optional<MusicStamp> NextChangeAfter(std::uint64_t frame) const;

 private:
  void Publish(const MusicStamp& stamp);
  MusicStamp Slot(std::uint64_t index) const;

  std::unique_ptr<openmpt::module> module_;
  static constexpr std::size_t RingSize = 512;
  std::array<std::atomic<std::uint64_t>, RingSize> ring_{};
  std::atomic<std::uint64_t> published_{0};
  std::atomic<std::uint64_t> rendered_{0};
};
