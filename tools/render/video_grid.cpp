#include "tools/render/video_grid.h"

std::vector<Segment> PlanSegments(const VideoChanges& changes, int count) {
  std::vector<Segment> segments;
  const auto total = static_cast<std::int64_t>(changes.changed.size());
  std::int64_t first = 0;
  for (int k = 1; k <= count && first < changes.frames; ++k) {
    // Up to the change that begins the next share, unless that leaves nothing to encode.
    const std::int64_t share = total * k / count;
    const std::int64_t end = k == count || share >= total ? changes.frames : changes.changed[share];
    if (end <= first) continue;
    segments.push_back({first, end});
    first = end;
  }
  return segments;
}
