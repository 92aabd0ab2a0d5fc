#include "tools/render/video/frame_encoder.h"

namespace {

// Frames made ahead of the one ffmpeg is reading; each holds a whole frame.
constexpr std::size_t QueuedFrames = 4;

}  // namespace

FrameEncoder::FrameEncoder(std::string role, const std::vector<std::string>& ffmpeg,
                           std::string log, FrameSize size, int rate)
    : nut_("I420", size.width, size.height, rate),
      queue_(QueuedFrames),
      ffmpeg_(std::make_unique<ChildProcess>(std::move(role), ffmpeg, std::move(log))),
      writer_([this] { WriteFrames(); }) {}

FrameEncoder::~FrameEncoder() {
  if (writer_.joinable()) {
    queue_.Close();
    writer_.join();
  }
}

bool FrameEncoder::Finish() {
  queue_.Close();
  writer_.join();
  if (!ffmpeg_->Finish()) Fail(ffmpeg_->error);
  return Error().empty();
}

std::string FrameEncoder::Error() const {
  std::lock_guard lock(errorMutex_);
  return error_;
}

void FrameEncoder::WriteFrames() {
  const std::vector<std::uint8_t> header = nut_.Header();
  bool writing = ffmpeg_->Write(header.data(), header.size());
  if (!writing) Fail(ffmpeg_->error);
  // A frame whose pages the pipe may still hold: they are all read once a whole frame as
  // large as the pipe has gone in after them.
  std::optional<VideoFrame> lent;
  while (std::optional<VideoFrame> frame = queue_.Pop()) {
    const bool lend = frame->pixels.size() >= ffmpeg_->Capacity();
    if (writing) {
      const std::vector<std::uint8_t> frameHeader =
          nut_.FrameHeader(frame->pts, frame->pixels.size(), true);
      writing = ffmpeg_->Write(frameHeader.data(), frameHeader.size()) &&
                (lend ? ffmpeg_->Lend(frame->pixels.data(), frame->pixels.size())
                      : ffmpeg_->Write(frame->pixels.data(), frame->pixels.size()));
      if (!writing) Fail(ffmpeg_->error);
    }
    // After a failure the frames are still taken, so that the maker never waits.
    if (lent) queue_.Recycle(std::move(*lent));
    lent.reset();
    if (lend) {
      lent = std::move(frame);
    } else {
      queue_.Recycle(std::move(*frame));
    }
  }
  // Kept by the queue, which outlives ffmpeg.
  if (lent) queue_.Recycle(std::move(*lent));
}

void FrameEncoder::Fail(const std::string& why) {
  std::lock_guard lock(errorMutex_);
  if (error_.empty()) error_ = why;
}
