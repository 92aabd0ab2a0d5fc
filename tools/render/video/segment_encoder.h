#pragma once
// One of the processes that encode the video side by side. Each runs the show from its
// start and takes segments from a queue shared with the others, in order; it scales each
// change of the screen within its segment and has x264 encode it, one thread a process.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/render/options.h"
#include "tools/render/video/frame_encoder.h"
#include "tools/render/video/frame_plan.h"

struct SegmentWork {
  std::vector<Segment> segments;
  FramePlan plan;      // from the first run, with the song's table of rows
  std::string folder;  // where each segment's H.264 stream goes
  int queue = -1;      // read: the number of the next segment to take
  int reports = -1;    // write: a SegmentReport when a segment is done
  FrameSize size;
  ShowSpan span;
  VideoEncoding encoding;
};

struct SegmentReport {
  std::int32_t segment = -1;
  char error[252] = {};  // empty when the segment was encoded
};
static_assert(sizeof(SegmentReport) == 256, "one report is one write to a pipe");

std::string SegmentPath(const std::string& folder, std::size_t segment);

class SegmentEncoder {
 public:
  explicit SegmentEncoder(const SegmentWork& work);
  void Shown(const ShownScreen& shown, Ticks to);
  // No segment is left: the show need not go on.
  bool Finished() const { return !segment_; }
  void Finish();

 private:
  void Frame(const ShownScreen& shown, std::int64_t frame);
  void Take();
  void Close();

  const SegmentWork& work_;
  VideoGrid grid_;
  ScaledScreen scaler_;
  std::optional<std::size_t> segment_;
  std::unique_ptr<FrameEncoder> encoder_;
};
