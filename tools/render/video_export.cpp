#include "tools/render/video_export.h"

#include <vector>

namespace {

// Paths go to ffmpeg as file: URLs, so that none is read as an option or a protocol.
std::vector<std::string> FfmpegArguments(const std::string& path, const std::string& wavPath,
                                         FrameSize size) {
  const std::string frameSize = std::to_string(size.width) + "x" + std::to_string(size.height);
  return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
          // the frames on standard input
          "-f", "rawvideo", "-pix_fmt", "yuv420p", "-video_size", frameSize, "-framerate",
          std::to_string(RefreshRate), "-i", "pipe:0",
          // the soundtrack
          "-f", "wav", "-i", "file:" + wavPath, "-map", "0:v:0", "-map", "1:a:0",
          // the frames come in BT.709 colours, as players expect of HD
          "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709",
          "-color_range", "tv", "-c:v", "libx264", "-preset", VideoPreset, "-crf",
          std::to_string(VideoQuality), "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart",
          "-f", "mp4", "file:" + path};
}

}  // namespace

VideoExport::VideoExport(const std::string& path, const std::string& wavPath, FrameSize size,
                         ShowSpan span)
    : span_(span),
      frames_(size),
      ffmpeg_(std::make_unique<ChildProcess>(FfmpegArguments(path, wavPath, size))),
      next_(span.from) {}

void VideoExport::Shown(const ShownScreen& shown, Ticks /*from*/, Ticks to) {
  for (; next_ < to && span_.Contains(next_) && ffmpeg_->Running(); next_ += TicksPerRetrace) {
    const std::vector<std::uint8_t>& frame = frames_.Yuv420(shown);
    ffmpeg_->Write(frame.data(), frame.size());
  }
}

bool VideoExport::Finish() {
  return ffmpeg_->Finish();
}
