#pragma once
// The show as an MP4 video through the ffmpeg command: the frame on display at every
// 1/70 s of the span, scaled sharply, as raw 4:2:0 frames on a pipe; the soundtrack from a WAV
// file written before.

#include <memory>
#include <string>

#include "tools/render/child_process.h"
#include "tools/render/screen_picture.h"
#include "tools/render/show_span.h"

// x264's time per frame bounds the export: the fastest preset. CRF 20 keeps the hard
// edges of the scaled pixels clean at that preset.
inline constexpr const char* VideoPreset = "ultrafast";
inline constexpr int VideoQuality = 20;  // x264 CRF

class VideoExport {
 public:
  VideoExport(const std::string& path, const std::string& wavPath, FrameSize size, ShowSpan span);
  void Shown(const ShownScreen& shown, Ticks from, Ticks to);
  bool Finish();
  const std::string& Error() const { return ffmpeg_->error; }

 private:
  ShowSpan span_;
  ScaledScreen frames_;
  std::unique_ptr<ChildProcess> ffmpeg_;
  Ticks next_;  // the time of the next frame
};
