#pragma once
// What the video file says of itself besides its streams: its title, the program and
// version that made it, and a chapter a scene. ffmpeg reads them from a file of its own
// metadata format, one input beside the others.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/render/timeline.h"

struct Chapter {
  std::string title;
  std::int64_t first = 0, end = 0;  // frames [first, end) of the video
};

// A scene's name as the page names its chapter: "PlayOpeningTitles" as "Opening titles".
std::string ChapterTitle(const std::string& scene);

// A chapter for each scene that has a frame in the video: from the first frame at or after
// its start (the video's first for a scene begun before it) to the next chapter's first.
std::vector<Chapter> Chapters(const std::vector<TimelineScene>& scenes, ShowSpan span, int fps,
                              std::int64_t frames);

// The title, the maker and the chapters of a video of `fps` frames a second, as an ffmetadata
// file.
std::string FfMetadata(const std::vector<Chapter>& chapters, int fps);
