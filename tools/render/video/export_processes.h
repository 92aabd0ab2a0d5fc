#pragma once
// Every process of a video export, in one owner: the encoding processes, forked to run the
// show and take segments from a queue in turn, the pipes between them and this process,
// and ffmpeg storing the video. It waits on all of them at once, so that a process that
// ends early or a stop signal is seen at once, and on the way out stops and waits for every
// one of them, the ffmpeg encoders the encoding processes leave behind included.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/render/video/child_process.h"
#include "tools/render/video/process.h"
#include "tools/render/video/segment_encoder.h"

class ExportProcesses {
 public:
  // Forks `count` processes that each run `run` on `work` and end with its result.
  ExportProcesses(SegmentWork work, unsigned count,
                  const std::function<int(const SegmentWork&)>& run);
  ~ExportProcesses();
  ExportProcesses(const ExportProcesses&) = delete;
  ExportProcesses& operator=(const ExportProcesses&) = delete;

  // Why the processes could not be started; empty when they were.
  const std::string& StartError() const { return startError_; }
  const SegmentWork& Work() const { return work_; }
  // Starts ffmpeg storing the video, after the encoding processes, so that none of them
  // holds its input open.
  ChildProcess& StartMuxer(const std::vector<std::string>& argv, const std::string& log);

  // Waits until the segment is encoded; `done` is told of each segment as it is. Empty, or
  // what stopped the export: a stop signal, a failed segment, a process that ended.
  std::string WaitFor(std::size_t segment, const std::function<void(std::size_t)>& done);
  // The stop signal that ended the export, its own or one that ended a process; else 0.
  int StoppedBy() const { return stoppedBy_; }

 private:
  std::string ReadReport(const std::function<void(std::size_t)>& done);
  std::string Ended(Process& worker);
  void StopAndWaitForAll();

  SegmentWork work_;
  std::vector<Process> workers_;
  int reports_ = -1;
  std::vector<bool> encoded_;
  std::unique_ptr<ChildProcess> muxer_;
  std::string startError_;
  int stoppedBy_ = 0;
};
