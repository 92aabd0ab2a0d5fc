#pragma once
// The show as an MP4 video through the ffmpeg command: the frame on display at every
// 1/70 s of the span, scaled sharply, as raw RGB on a pipe; the soundtrack from a WAV
// file written before.

#include <memory>
#include <string>

#include "tools/render/child_process.h"
#include "tools/render/screen_picture.h"
#include "tools/render/show_span.h"

// x264's speed against size: at this preset the export runs well ahead of the show's
// clock on two cores. CRF 16 keeps the hard edges of the scaled pixels clean.
inline constexpr const char* VideoPreset = "veryfast";
inline constexpr int VideoQuality = 16;  // x264 CRF

class VideoExport {
 public:
  VideoExport(const std::string& path, const std::string& wavPath, FrameSize size, ShowSpan span);
  void Shown(const ShownScreen& shown, Ticks from, Ticks to);
  bool Finish();
  const std::string& Error() const { return ffmpeg_->error; }
  long Frames() const { return frames_; }

 private:
  ShowSpan span_;
  SharpScaler scaler_;
  std::unique_ptr<ChildProcess> ffmpeg_;
  Ticks next_;  // the time of the next frame
  long frames_ = 0;
};
