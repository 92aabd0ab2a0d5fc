/*
 * Frames pass from maker to writer in the order pushed, and written ones come back for reuse, all
 * under one mutex and one condition variable that every change wakes. Empty blocks until a frame
 * returns or fewer than depth were made; Pop blocks until a frame is full or Close was called.
 */
#include "tools/render/video/frame_queue.h"

VideoFrame FrameQueue::Empty() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !empty_.empty() || made_ < depth_; });
  if (empty_.empty()) {
    ++made_;
    // A new frame has pts 0 and no pixels; made_ counts it toward the depth.
    return {};
  }
  VideoFrame frame = std::move(empty_.back());
  empty_.pop_back();
  return frame;
}

void FrameQueue::Push(VideoFrame frame) {
  {
    std::lock_guard lock(mutex_);
    full_.push_back(std::move(frame));
  }
  changed_.notify_all();
}

std::optional<VideoFrame> FrameQueue::Pop() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !full_.empty() || closed_; });
  if (full_.empty()) return std::nullopt;
  VideoFrame frame = std::move(full_.front());
  full_.pop_front();
  return frame;
}

void FrameQueue::Recycle(VideoFrame frame) {
  {
    std::lock_guard lock(mutex_);
    empty_.push_back(std::move(frame));
  }
  changed_.notify_all();
}

void FrameQueue::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}
