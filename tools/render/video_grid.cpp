#include "tools/render/video_grid.h"

#include <algorithm>

// Each segment takes a share of the changes left, smaller and smaller, so that the
// processes run out of work close together: the last ones are short.
std::vector<Segment> PlanSegments(const VideoChanges& changes, int processes) {
  std::vector<Segment> segments;
  const auto total = static_cast<std::int64_t>(changes.changed.size());
  const std::int64_t shortest = std::max<std::int64_t>(1, total / (16 * processes));
  std::int64_t first = 0, taken = 0;
  while (first < changes.frames) {
    taken += std::max(shortest, (total - taken + 2 * processes - 1) / (2 * processes));
    // Up to the change that begins the next share, or to the end.
    const std::int64_t end = taken < total ? changes.changed[taken] : changes.frames;
    if (end <= first) continue;
    segments.push_back({first, end});
    first = end;
  }
  return segments;
}
