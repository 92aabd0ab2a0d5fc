#include "tools/render/video/frame_plan.h"

#include <algorithm>

FramePlan::FramePlan(const std::vector<std::int64_t>& changes, std::int64_t frames, int fps)
    : FramePlan(fps) {
  auto next = changes.begin();
  for (std::int64_t frame = 0; frame < frames; ++frame) {
    const bool changed = next != changes.end() && *next == frame;
    if (changed) ++next;
    Add(changed);
  }
}

void FramePlan::Add(bool changed) {
  const std::int64_t frame = Frames();
  if (!changed && frame > 0) frames_.back().held = true;
  if (changed) changes_.push_back(frame);
  const auto shown = static_cast<std::int64_t>(changes_.size()) - 1;
  frames_.push_back({.encoded = changed || IsKey(frame),
                     .key = IsKey(frame),
                     .change = std::max<std::int64_t>(shown, 0)});
}

// Each segment takes a share of the changes left, smaller and smaller, so that the
// processes run out of work close together: the last ones are short.
std::vector<Segment> PlanSegments(const FramePlan& plan, int processes) {
  const std::vector<std::int64_t>& changed = plan.Changes();
  const auto total = static_cast<std::int64_t>(changed.size());
  const std::int64_t frames = plan.Frames();
  const std::int64_t shortest = std::max<std::int64_t>(1, total / (16 * processes));
  const std::int64_t interval = plan.KeyInterval();
  const auto keyFrameFrom = [&](std::int64_t frame) {
    return (frame + interval - 1) / interval * interval;
  };
  std::vector<Segment> segments;
  for (std::int64_t first = 0; first < frames; first = segments.back().end) {
    const auto taken = std::lower_bound(changed.begin(), changed.end(), first) - changed.begin();
    const std::int64_t share =
        std::max(shortest, (total - taken + 2 * processes - 1) / (2 * processes));
    // Up to the key frame that begins the next share, or to the end.
    const std::int64_t end =
        taken + share < total ? std::min(keyFrameFrom(changed[taken + share]), frames) : frames;
    segments.push_back({first, end});
  }
  return segments;
}
