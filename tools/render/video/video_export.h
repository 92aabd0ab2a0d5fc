#pragma once
// The show as an MP4 video through the ffmpeg command, a frame every 1/70 s. The frames
// that change the screen are known from a run of the show before; they are cut into
// segments that processes of their own encode side by side (see SegmentEncoder). This
// process then puts the segments' pictures in order on the 1/70 s grid, with a repeat of a
// few bytes at every frame that does not change the screen (see GridSplicer), and has
// ffmpeg store them as they are, with the soundtrack from a WAV file written before.

#include <functional>
#include <string>

#include "tools/render/options.h"
#include "tools/render/video/segment_encoder.h"

struct VideoJob {
  std::string path, wavPath;
  FrameSize size;
  ShowSpan span;
  VideoEncoding encoding;
  VideoChanges changes;
};

// runWorker: runs the show in a child process with a SegmentEncoder; its exit code.
// Returns what went wrong, empty when the video was written.
std::string ExportVideo(const VideoJob& job,
                        const std::function<int(const SegmentWork&)>& runWorker);
