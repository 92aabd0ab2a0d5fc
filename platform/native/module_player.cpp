/*
 * Renders a libopenmpt module as 16-bit stereo at MixRate in sub-blocks, and after each sub-block
 * packs the frames rendered so far, the current order and the current row into one 64-bit stamp in
 * a ring of atomics. Publish stores the slot before it advances the published count with release
 * order. Readers load that count with acquire order and search only the newest half of the ring.
 */
#include "platform/native/module_player.h"

#include <algorithm>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>

namespace {
// frame: 40 bits, order and row: 12 bits each
std::uint64_t Pack(const MusicStamp& s) {
  // Frame 100 at order 3, row 5 packs as 100 << 24 | 3 << 12 | 5; an order or row above 4095 loses
  // its high bits.
  return (s.frame << 24) | (std::uint64_t{s.order & 0xFFFu} << 12) | (s.row & 0xFFFu);
}
MusicStamp Unpack(std::uint64_t v) {
  return {v >> 24, static_cast<std::uint16_t>((v >> 12) & 0xFFF),
          static_cast<std::uint16_t>(v & 0xFFF)};
}
}  // namespace

ModulePlayer::ModulePlayer(const std::vector<std::uint8_t>& file) {
  std::ostringstream log;  // loader warnings are not the show's business
  module_ = std::make_unique<openmpt::module>(file, log);
  // A repeat count of -1 makes libopenmpt loop the module for ever, so Render never runs out of
  // song.
  module_->set_repeat_count(-1);
  // Dither noise comes from a random seed: without it every rendering is the same.
  module_->ctl_set_integer("dither", 0);
  Publish({0, 0, 0});
}

ModulePlayer::~ModulePlayer() = default;

void ModulePlayer::Render(std::int16_t* out, std::size_t frames) {
  std::uint64_t done = rendered_.load(std::memory_order_relaxed);
  while (frames > 0) {
    const std::size_t n = std::min(frames, SubBlockFrames);
    const std::size_t got = module_->read_interleaved_stereo(MixRate, n, out);
    // Frames the module did not give are zeroed, and done still advances by the whole n, so the
    // count matches the buffer filled.
    std::fill(out + 2 * got, out + 2 * n, std::int16_t{0});
    done += n;
    rendered_.store(done, std::memory_order_release);
    Publish({done, static_cast<std::uint16_t>(module_->get_current_order()),
             static_cast<std::uint16_t>(module_->get_current_row())});
    out += 2 * n;
    frames -= n;
  }
}

void ModulePlayer::Publish(const MusicStamp& stamp) {
  const std::uint64_t n = published_.load(std::memory_order_relaxed);
  ring_[n % RingSize].store(Pack(stamp), std::memory_order_relaxed);
  published_.store(n + 1, std::memory_order_release);
}

MusicStamp ModulePlayer::Slot(std::uint64_t index) const {
  return Unpack(ring_[index % RingSize].load(std::memory_order_relaxed));
}

MusicStamp ModulePlayer::StampAt(std::uint64_t frame) const {
  const std::uint64_t n = published_.load(std::memory_order_acquire);
  // Only the newest RingSize / 2 stamps are searched, newest first, and the first at or before
  // frame wins; a frame older than all of them gets the oldest stamp searched.
  const std::uint64_t oldest = n > RingSize / 2 ? n - RingSize / 2 : 0;
  MusicStamp best = Slot(oldest);
  for (std::uint64_t i = n; i-- > oldest;) {
    const MusicStamp s = Slot(i);
    if (s.frame <= frame) return s;
  }
  return best;
}

std::optional<MusicStamp> ModulePlayer::ChangeAfter(std::uint64_t frame) const {
  const MusicStamp now = StampAt(frame);
  const std::uint64_t n = published_.load(std::memory_order_acquire);
  const std::uint64_t oldest = n > RingSize / 2 ? n - RingSize / 2 : 0;
  for (std::uint64_t i = oldest; i < n; ++i) {
    const MusicStamp s = Slot(i);
    if (s.frame > frame && !s.SamePlace(now)) return s;
  }
  return std::nullopt;
}

std::unique_ptr<Song> LoadModule(const std::vector<std::uint8_t>& file) {
  return std::make_unique<ModulePlayer>(file);
}
