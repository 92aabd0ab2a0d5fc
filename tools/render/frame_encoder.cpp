/*
 * Streams video frames to an ffmpeg child as a NUT stream of I420 pictures. A writer thread pops
 * frames from a bounded queue, writes the stream header, then each frame's header and pixels, and
 * hands every frame back to the queue for reuse. Finish closes the queue, waits for the writer,
 * then for ffmpeg, and keeps the first error.
 */
#include "tools/render/frame_encoder.h"

namespace {

// Frames made ahead of the one ffmpeg is reading; each holds a whole frame.
constexpr std::size_t QueuedFrames = 4;

}  // namespace

FrameEncoder::FrameEncoder(const std::vector<std::string>& ffmpeg, FrameSize size, int rate)
    : nut_("I420", size.width, size.height, rate),
      ffmpeg_(std::make_unique<ChildProcess>(ffmpeg)),
      queue_(QueuedFrames),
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
  while (std::optional<VideoFrame> frame = queue_.Pop()) {
    if (writing) {
      const std::vector<std::uint8_t> frameHeader =
          nut_.FrameHeader(frame->pts, frame->pixels.size(), true);
      writing = ffmpeg_->Write(frameHeader.data(), frameHeader.size()) &&
                ffmpeg_->Write(frame->pixels.data(), frame->pixels.size());
      if (!writing) Fail(ffmpeg_->error);
    }
    // After a failure the frames are still taken, so that the maker never waits.
    queue_.Recycle(std::move(*frame));
  }
}

void FrameEncoder::Fail(const std::string& why) {
  std::lock_guard lock(errorMutex_);
  // Only the first failure is kept, whether it comes from the writer thread or from Finish.
  if (error_.empty()) error_ = why;
}
