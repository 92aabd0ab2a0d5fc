#include "tools/render/video_export.h"

#include <cstring>
#include <vector>

namespace {

// Frames scaled ahead of the one ffmpeg is reading; each holds a whole frame.
constexpr std::size_t QueuedFrames = 4;
// ffprobe and players guess a video's frame rate from its first frames: those are all
// written, so that they find 70.
constexpr std::int64_t EveryFrameAtFirst = RefreshRate / 2;

// Paths go to ffmpeg as file: URLs, so that none is read as an option or a protocol.
std::vector<std::string> FfmpegArguments(const std::string& path, const std::string& wavPath,
                                         const VideoEncoding& encoding) {
  return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
          // the frames with their times on standard input
          "-f", "nut", "-i", "pipe:0",
          // the soundtrack, written before
          "-f", "wav", "-i", "file:" + wavPath, "-map", "0:v:0", "-map", "1:a:0",
          // every frame kept at its own time, on the grid of the display's refresh
          "-fps_mode", "vfr", "-r", std::to_string(RefreshRate),
          // the frames come in BT.709 colours, as players expect of HD
          "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709",
          "-color_range", "tv", "-c:v", "libx264", "-preset", encoding.preset, "-crf",
          std::to_string(encoding.crf),
          // fewer bits to the busiest frames (the rotozoomer's, the greetings'), more to the
          // others: each is encoded once and stays on the screen
          "-qcomp", "0.45",
          // the soundtrack
          "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "-f", "mp4", "file:" + path};
}

}  // namespace

VideoExport::VideoExport(const std::string& path, const std::string& wavPath, FrameSize size,
                         ShowSpan span, const VideoEncoding& encoding)
    : span_(span),
      scaler_(size),
      nut_(size.width, size.height, RefreshRate),
      ffmpeg_(std::make_unique<ChildProcess>(FfmpegArguments(path, wavPath, encoding))),
      queue_(QueuedFrames),
      writer_([this] { WriteFrames(); }) {}

VideoExport::~VideoExport() {
  if (writer_.joinable()) {
    queue_.Close();
    writer_.join();
  }
}

void VideoExport::Shown(const ShownScreen& shown, Ticks /*from*/, Ticks to) {
  for (Ticks at; (at = span_.from + nextPts_ * TicksPerRetrace) < to && span_.Contains(at);
       ++nextPts_) {
    if (queuedVersion_ != shown.version || nextPts_ < EveryFrameAtFirst) Queue(shown, nextPts_);
  }
}

bool VideoExport::Finish() {
  // The last frame is written again at the last 1/70 s, so that the video lasts to the end.
  if (queuedVersion_ && queuedPts_ < nextPts_ - 1) {
    const auto last = queuedScreen_;
    Queue({last.data(), last.data() + ScreenWidth * ScreenHeight, *queuedVersion_}, nextPts_ - 1);
  }
  queue_.Close();
  writer_.join();
  if (!ffmpeg_->Finish()) Fail(ffmpeg_->error);
  return Error().empty();
}

std::string VideoExport::Error() const {
  std::lock_guard lock(errorMutex_);
  return error_;
}

void VideoExport::Queue(const ShownScreen& shown, std::int64_t pts) {
  VideoFrame frame = queue_.Empty();
  scaler_.Yuv420(shown, frame.pixels);
  frame.pts = pts;
  queue_.Push(std::move(frame));
  queuedVersion_ = shown.version;
  queuedPts_ = pts;
  std::memcpy(queuedScreen_.data(), shown.screen, ScreenWidth * ScreenHeight);
  std::memcpy(queuedScreen_.data() + ScreenWidth * ScreenHeight, shown.dac, 768);
}

void VideoExport::WriteFrames() {
  const std::vector<std::uint8_t> header = nut_.Header();
  bool writing = ffmpeg_->Write(header.data(), header.size());
  if (!writing) Fail(ffmpeg_->error);
  while (std::optional<VideoFrame> frame = queue_.Pop()) {
    if (writing) {
      const std::vector<std::uint8_t> frameHeader =
          nut_.FrameHeader(frame->pts, frame->pixels.size());
      writing = ffmpeg_->Write(frameHeader.data(), frameHeader.size()) &&
                ffmpeg_->Write(frame->pixels.data(), frame->pixels.size());
      if (!writing) Fail(ffmpeg_->error);
    }
    // After a failure the frames are still taken, so that the show's thread never waits.
    queue_.Recycle(std::move(*frame));
  }
}

void VideoExport::Fail(const std::string& why) {
  std::lock_guard lock(errorMutex_);
  if (error_.empty()) error_ = why;
}
