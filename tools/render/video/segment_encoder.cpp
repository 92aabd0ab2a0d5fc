#include "tools/render/video/segment_encoder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace {

std::vector<std::string> EncoderArguments(const std::string& path, const VideoEncoding& encoding,
                                          const FramePlan& plan) {
  const std::string fps = std::to_string(plan.Fps());
  return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
          // the changes with their times on standard input
          "-f", "nut", "-i", "pipe:0", "-fps_mode", "vfr", "-r", fps,
          // the frames come in BT.709 colours, as players expect of HD
          "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709",
          "-color_range", "tv", "-c:v", "libx264", "-preset", encoding.preset, "-crf",
          std::to_string(encoding.crf),
          // fewer bits to the busiest frames (the rotozoomer's, the greetings'), more to the
          // others: each is encoded once and may stay on the screen
          "-qcomp", "0.4",
          // one thread: the processes share the cores
          "-threads", "1",
          // key frames where the grid has them, not where x264 counts its pictures
          "-force_key_frames",
          "expr:eq(mod(round(t*" + fps + ")," + std::to_string(plan.KeyInterval()) + "),0)",
          // each picture refers to the one before only and is numbered in order, so that
          // repeats can go between them (and with variable-length codes, which repeats use);
          // no key frames at cuts of the picture, which every step of a fade would be
          "-x264-params", "bframes=0:ref=1:cabac=0:keyint=infinite:scenecut=0", "-f", "h264",
          "file:" + path};
}

}  // namespace

std::string SegmentPath(const std::string& folder, std::size_t segment) {
  return folder + "/segment-" + std::to_string(segment) + ".h264";
}

SegmentEncoder::SegmentEncoder(const SegmentWork& work)
    : work_(work), grid_(work.span, work.plan.Fps()), scaler_(work.size) {
  // For the tests: an encoding process that fails inside, as when a thread cannot start.
  if (std::getenv("DEMO_RENDER_TEST_ENCODING_THROWS") != nullptr) {
    throw std::system_error(EAGAIN, std::generic_category(), "cannot start a thread (test hook)");
  }
  Take();
}

void SegmentEncoder::Shown(const ShownScreen& shown, Ticks to) {
  grid_.Shown(shown, to, [&](std::int64_t frame, bool) { Frame(shown, frame); });
}

void SegmentEncoder::Frame(const ShownScreen& shown, std::int64_t frame) {
  while (segment_ && frame >= work_.segments[*segment_].end) {
    Close();
    Take();
  }
  if (!segment_ || frame < work_.segments[*segment_].first) return;
  const PlannedFrame& planned = work_.plan[frame];
  if (!planned.encoded) return;
  if (!encoder_) {
    encoder_ = std::make_unique<FrameEncoder>(
        "ffmpeg encoding segment " + std::to_string(*segment_),
        EncoderArguments(SegmentPath(work_.folder, *segment_), work_.encoding, work_.plan),
        SegmentPath(work_.folder, *segment_) + ".log", work_.size, work_.plan.Fps());
  }
  VideoFrame encoded = encoder_->Empty();
  // Fitting the luma to the colour its blocks share is worth its time for a picture that
  // stays (the 70 Hz effects change at every refresh).
  scaler_.Yuv420(shown, encoded.pixels, planned.held ? LumaFit::ToBlockChroma : LumaFit::Own);
  encoded.pts = frame;
  encoder_->Push(std::move(encoded));
}

void SegmentEncoder::Finish() {
  if (segment_) Close();
}

void SegmentEncoder::Take() {
  std::int32_t next = -1;
  segment_.reset();
  if (read(work_.queue, &next, sizeof next) == sizeof next && next >= 0 &&
      static_cast<std::size_t>(next) < work_.segments.size()) {
    segment_ = static_cast<std::size_t>(next);
  }
}

// Reported done or failed; a segment whose show ended before it is reported as failed.
void SegmentEncoder::Close() {
  SegmentReport report{.segment = static_cast<std::int32_t>(*segment_)};
  std::string error = encoder_ ? (encoder_->Finish(), encoder_->Error()) : "the show ended first";
  encoder_.reset();
  error.copy(report.error, sizeof report.error - 1);
  (void)!write(work_.reports, &report, sizeof report);
}
