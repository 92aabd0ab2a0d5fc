#pragma once
// The gentle filter on the virtual clock: the screen as a 70 Hz display shows it, filtered,
// in the form every writer takes.

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/gentle_display.h"
#include "tools/render/screen_picture.h"

class GentleScreen {
 public:
  // Calls shown(picture, from, to) for each filtered picture on display while `in` is.
  template <class Sink>
  void Shown(const ShownScreen& in, Ticks from, Ticks to, Sink&& shown) {
    if (inVersion_ != in.version) {
      inVersion_ = in.version;
      ScreenRgb(in, rgb_.data());
    }
    display_.Shown(rgb_.data(), from, to, [&](const std::uint8_t* out, Ticks start, Ticks end) {
      if (std::memcmp(out, out_.data(), out_.size()) != 0) {
        std::memcpy(out_.data(), out, out_.size());
        ++version_;
      }
      shown(ShownScreen{nullptr, nullptr, version_, out_.data()}, start, end);
    });
  }

 private:
  GentleDisplay display_;
  std::vector<std::uint8_t> rgb_ = std::vector<std::uint8_t>(flash::Pixels * 3);
  std::vector<std::uint8_t> out_ = std::vector<std::uint8_t>(flash::Pixels * 3);
  std::optional<std::uint64_t> inVersion_;
  std::uint64_t version_ = 1;
};
