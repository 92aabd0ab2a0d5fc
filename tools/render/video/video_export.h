#pragma once
// The show as an MP4 video through the ffmpeg command, a frame every 1/70 s. The plan of
// frames comes from a run of the show before; the frames are cut into segments that
// processes of their own encode side by side (see SegmentEncoder, ExportProcesses). This
// process then puts the segments' pictures in order on the 1/70 s grid, with a repeat of
// a few bytes at every frame that does not change the screen (see GridSplicer), and has
// ffmpeg store them as they are, with the soundtrack from a WAV file written before.

#include <functional>
#include <string>

#include "tools/render/options.h"
#include "tools/render/progress.h"
#include "tools/render/timeline.h"
#include "tools/render/video/segment_encoder.h"

// The phases' shares of an export's time, as measured on the whole show (2 s, 36 s and
// 0.4 s on two cores): the first run that finds the changes and writes the soundtrack, the
// encoding, and ffmpeg's storing after the last picture (the rest of the sound, the index).
inline constexpr double FindingChangesShare = 0.05, EncodingShare = 0.94, StoringShare = 0.01;

struct VideoJob {
  std::string path, wavPath;  // where ffmpeg writes the video; the soundtrack
  std::string subtitlesPath;  // the captions' cues, WebVTT or SubRip; empty for none
  std::string folder;         // for the segments' streams
  FrameSize size;
  ShowSpan span;
  VideoEncoding encoding;
  FramePlan plan;
  std::vector<TimelineScene> scenes;  // for the chapters
};

struct VideoResult {
  int code = 0;       // 0, 1, or 128 + the stop signal that ended the export
  std::string error;  // empty when the video was written
};

// How many processes encode side by side: one a core.
unsigned EncodingProcesses();

// runWorker: runs the show in a child process with a SegmentEncoder; its exit code.
// progress: null, or the bar, whose encoding and storing phases this adds.
VideoResult ExportVideo(const VideoJob& job,
                        const std::function<int(const SegmentWork&)>& runWorker,
                        Progress* progress);
