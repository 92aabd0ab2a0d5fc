#pragma once
// The show as an MP4 video through the ffmpeg command. The screen is looked at every 1/70 s
// of the span; each change is scaled sharply and written once, as a raw 4:2:0 frame with its
// time in a NUT stream on a pipe, and stays on the screen until the next. The soundtrack
// comes from a WAV file written before. Scaling and writing run on two threads, so that
// neither waits for the other while ffmpeg encodes.

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tools/render/child_process.h"
#include "tools/render/frame_queue.h"
#include "tools/render/nut_stream.h"
#include "tools/render/options.h"
#include "tools/render/screen_picture.h"
#include "tools/render/show_span.h"

class VideoExport {
 public:
  VideoExport(const std::string& path, const std::string& wavPath, FrameSize size, ShowSpan span,
              const VideoEncoding& encoding);
  ~VideoExport();
  VideoExport(const VideoExport&) = delete;
  VideoExport& operator=(const VideoExport&) = delete;

  void Shown(const ShownScreen& shown, Ticks from, Ticks to);
  bool Finish();
  std::string Error() const;

 private:
  void Queue(const ShownScreen& shown, std::int64_t pts);
  void WriteFrames();  // the writing thread
  void Fail(const std::string& why);

  ShowSpan span_;
  ScaledScreen scaler_;
  NutStream nut_;
  std::unique_ptr<ChildProcess> ffmpeg_;
  FrameQueue queue_;
  std::thread writer_;
  std::int64_t nextPts_ = 0;  // of the next 1/70 s from the start of the span
  std::optional<std::uint64_t> queuedVersion_;
  std::int64_t queuedPts_ = -1;
  // The last screen queued, to show it again at the very end.
  std::array<std::uint8_t, ScreenWidth * ScreenHeight + 768> queuedScreen_;
  mutable std::mutex errorMutex_;
  std::string error_;
};
