#pragma once
// One run of the show on the virtual clock, from its start, with the writers a pass
// needs listening. The run stops early at the end of the span or at a writer's error.

#include <string>

#include "tools/render/options.h"
#include "tools/render/progress.h"
#include "tools/render/subtitles.h"
#include "tools/render/timeline.h"
#include "tools/render/video/segment_encoder.h"

struct PassPlan {
  Progress* progress = nullptr;  // told how far the pass is in its phase
  Ticks progressEnd = 0;         // where the phase ends on the show's clock
  bool timeline = false;         // printed after the run
  bool flashReport = false;      // printed after the run
  bool gentleFigures = false;    // printed after the run
  bool pictures = false;         // --png and --frames
  std::string soundtrackPath;    // a WAV of the span
  std::string musicRowsPath;     // the song's table of rows
  std::string subtitlesPath;     // the captions' cues of the span
  SubtitleFormat subtitleFormat = SubtitleFormat::WebVtt;
  FramePlan* framePlan = nullptr;                // filled with the video's frames
  std::vector<TimelineScene>* scenes = nullptr;  // filled with the scenes in the span
  const SegmentWork* segmentWork = nullptr;      // a process encoding the video
};

struct PassResult {
  int code = 0;
  Ticks end = 0;  // where the outputs end on the show's clock
  bool outOfTime = false;
  int stopSignal = 0;   // the stop signal that ended the pass early
  std::string console;  // the show's own lines, as the show prints them into a pipe
  int cues = 0;         // in the subtitles written
  std::string error;    // the first writer's failure
};

PassResult RunPass(const Options& options, const PassPlan& plan);
