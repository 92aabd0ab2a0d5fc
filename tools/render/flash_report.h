#pragma once
// Where the picture flashes more than three times a second (platform/flash_count.h): the
// counter over the pictures of a span as the 70 Hz display shows them, and its report.

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/flash_count.h"
#include "tools/render/screen_picture.h"
#include "tools/render/show_span.h"

class FlashReport {
 public:
  explicit FlashReport(ShowSpan span) : span_(span) {}
  void Shown(const ShownScreen& shown, Ticks from, Ticks to);
  // A picture (320x200 RGB) at a frame of the display, from the span's start.
  void Sample(const std::uint8_t* rgb, std::int64_t frame);
  // The scenes on from one time to another, by name.
  using Scenes = std::function<std::string(Ticks from, Ticks to)>;
  // One line per run of windows over the limit, then the total.
  void Print(std::ostream& out, const Scenes& scenes) const;

 private:
  flash::Counter counter_;
  ShowSpan span_;
  std::optional<std::uint64_t> sampled_;  // the version last sampled
  bool started_ = false;
  std::vector<std::uint8_t> rgb_ = std::vector<std::uint8_t>(flash::Pixels * 3);
};

// The 320x200 RGB pictures read from `fd`, one call each, until its end or until `picture`
// answers false.
void ReadPictures(int fd, const std::function<bool(const std::uint8_t* rgb)>& picture);

// The frames of any video ffmpeg reads, at 70 a second, scaled to 320x200: an error
// message, empty on success.
std::string ReadVideoFrames(const std::string& path,
                            const std::function<void(const std::uint8_t* rgb)>& frame);
