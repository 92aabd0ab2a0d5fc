#include "tools/render/video/video_grid.h"

#include <algorithm>

namespace {

std::int64_t KeyFrameFrom(std::int64_t frame) {
  return (frame + KeyFrameInterval - 1) / KeyFrameInterval * KeyFrameInterval;
}

}  // namespace

bool VideoChanges::Held(std::int64_t frame) const {
  const auto next = std::upper_bound(changed.begin(), changed.end(), frame);
  return (next == changed.end() ? frames : *next) - frame > 1;
}

// Each segment takes a share of the changes left, smaller and smaller, so that the
// processes run out of work close together: the last ones are short.
std::vector<Segment> PlanSegments(const VideoChanges& changes, int processes) {
  const std::vector<std::int64_t>& changed = changes.changed;
  const auto total = static_cast<std::int64_t>(changed.size());
  const std::int64_t shortest = std::max<std::int64_t>(1, total / (16 * processes));
  std::vector<Segment> segments;
  for (std::int64_t first = 0; first < changes.frames; first = segments.back().end) {
    const auto taken = std::lower_bound(changed.begin(), changed.end(), first) - changed.begin();
    const std::int64_t share =
        std::max(shortest, (total - taken + 2 * processes - 1) / (2 * processes));
    // Up to the key frame that begins the next share, or to the end.
    const std::int64_t end = taken + share < total
                                 ? std::min(KeyFrameFrom(changed[taken + share]), changes.frames)
                                 : changes.frames;
    segments.push_back({first, end});
  }
  return segments;
}
