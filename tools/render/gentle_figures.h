#pragma once
// What the gentle mode costs the picture, beside a general video tool's answer to the same
// flashes (ffmpeg's photosensitivity filter): both given the show's exact pictures as a
// 70 Hz display shows them, each compared with them per scene (the share of pixels
// changed, the PSNR), and the flashes each leaves, by the show's own counter.

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gentle_display.h"
#include "tools/render/flash_report.h"
#include "tools/render/timeline.h"
#include "tools/render/video/process.h"

// A picture's difference from the show's.
struct PictureChange {
  std::int64_t pixels = 0;  // that differ
  double squaredError = 0;  // summed over the pixels' red, green and blue levels
};

// Of a picture from the show's: `a` and `b` 320x200 RGB.
PictureChange ChangeBetween(const std::uint8_t* a, const std::uint8_t* b);

class GentleFigures {
 public:
  explicit GentleFigures(ShowSpan span);
  // Closes ffmpeg's input, waits for what it still has to give, and for it.
  ~GentleFigures();
  GentleFigures(const GentleFigures&) = delete;
  GentleFigures& operator=(const GentleFigures&) = delete;

  void Shown(const ShownScreen& shown, Ticks from, Ticks to);
  // After the last picture: ffmpeg's input closed, the rest of its pictures read.
  void Finish();
  // The filter's failure, empty while it works.
  std::string Error() const;
  // The table of scenes, then each picture's flash report.
  void Print(std::ostream& out, const Timeline& timeline);

 private:
  void Frame(const std::uint8_t* show, const std::uint8_t* gentle);
  void ReadFiltered();

  ShowSpan span_;
  std::int64_t firstRefresh_;
  GentleDisplay display_;
  std::vector<std::uint8_t> rgb_ = std::vector<std::uint8_t>(flash::Pixels * 3);
  std::optional<std::uint64_t> version_;
  FlashReport showFlashes_, gentleFlashes_, filterFlashes_;
  std::vector<PictureChange> gentle_, filter_;  // a picture each, from the span's start

  Process ffmpeg_;
  int toFfmpeg_ = -1, fromFfmpeg_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::deque<std::vector<std::uint8_t>> waiting_;  // the show's pictures ffmpeg still has
  std::string error_;
  bool finished_ = false;
};
