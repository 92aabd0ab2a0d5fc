#pragma once
// Video frames handed from the thread that makes them to the one that writes them, a few
// at a time: the maker waits while all of them are waiting to be written, the writer while
// none is. Written frames come back to be filled again.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

struct VideoFrame {
  std::int64_t pts = 0;  // in the video's time base
  std::vector<std::uint8_t> pixels;
};

class FrameQueue {
 public:
  explicit FrameQueue(std::size_t depth) : depth_(depth) {}
  // A frame to fill: one already written, or a new one while there are fewer than `depth`.
  VideoFrame Empty();
  void Push(VideoFrame frame);
  // The next frame to write; none once Close() was called and every frame was taken.
  std::optional<VideoFrame> Pop();
  void Recycle(VideoFrame frame);
  void Close();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<VideoFrame> full_;
  std::vector<VideoFrame> empty_;
  std::size_t depth_, made_ = 0;
  bool closed_ = false;
};
