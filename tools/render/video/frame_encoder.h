#pragma once
// Raw 4:2:0 frames, each with its time, through the ffmpeg command in a NUT stream on a
// pipe. A thread of its own writes them, so that the one making the frames goes on while
// ffmpeg reads.

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/render/screen_picture.h"
#include "tools/render/video/child_process.h"
#include "tools/render/video/frame_queue.h"
#include "tools/render/video/nut_stream.h"

class FrameEncoder {
 public:
  // ffmpeg: its arguments, reading the NUT stream from standard input; role and log: its
  // name in messages and the file of its own (see ChildProcess).
  FrameEncoder(std::string role, const std::vector<std::string>& ffmpeg, std::string log,
               FrameSize size, int rate);
  ~FrameEncoder();
  FrameEncoder(const FrameEncoder&) = delete;
  FrameEncoder& operator=(const FrameEncoder&) = delete;

  // A frame to fill, then handed back with its time.
  VideoFrame Empty() { return queue_.Empty(); }
  void Push(VideoFrame frame) { queue_.Push(std::move(frame)); }
  // Waits for every frame to be written and ffmpeg to end; false on any failure.
  bool Finish();
  std::string Error() const;

 private:
  void WriteFrames();  // the writing thread
  void Fail(const std::string& why);

  NutStream nut_;
  FrameQueue queue_;  // before ffmpeg: the pipe may hold its frames' pages until ffmpeg ends
  std::unique_ptr<ChildProcess> ffmpeg_;
  mutable std::mutex errorMutex_;
  std::string error_;
  std::thread writer_;  // last: it starts at once and uses all of the above
};
