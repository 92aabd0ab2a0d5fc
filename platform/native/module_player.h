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

#include "platform/song.h"

namespace openmpt {
class module;
}

class ModulePlayer : public Song {
 public:
  // Throws std::exception when the bytes are not a module libopenmpt can play.
  explicit ModulePlayer(const std::vector<std::uint8_t>& file);
  ~ModulePlayer() override;

  void Render(std::int16_t* out, std::size_t frames) override;
  std::uint64_t FramesRendered() const override {
    return rendered_.load(std::memory_order_acquire);
  }
  MusicStamp StampAt(std::uint64_t frame) const override;
  std::optional<MusicStamp> ChangeAfter(std::uint64_t frame) const override;

 private:
  void Publish(const MusicStamp& stamp);
  MusicStamp Slot(std::uint64_t index) const;

  std::unique_ptr<openmpt::module> module_;
  static constexpr std::size_t RingSize = 512;
  std::array<std::atomic<std::uint64_t>, RingSize> ring_{};
  std::atomic<std::uint64_t> published_{0};
  std::atomic<std::uint64_t> rendered_{0};
};

// The native machines' songs: the module played by libopenmpt.
std::unique_ptr<Song> LoadModule(const std::vector<std::uint8_t>& file);
