/*
 * Soundtrack buffers the music kit's frames in pending_ through Rendered. Reached and Finish move
 * the written edge next_ forward through WriteUpTo, which writes silence before the song and then
 * writes or drops the buffered frames.
 */
#include "tools/render/soundtrack.h"

#include <algorithm>

Soundtrack::Soundtrack(const std::string& path, ShowSpan span)
    : wav_(path), first_(Frame(span.from)), last_(Frame(span.to)), next_(first_) {}

void Soundtrack::Rendered(std::uint64_t songStart, const std::int16_t* stereo, std::size_t frames) {
  // Only the first batch fixes where the song starts, and each later batch is taken to follow
  // straight on from the one before.
  if (!songStart_) songStart_ = pendingStart_ = songStart;
  pending_.insert(pending_.end(), stereo, stereo + 2 * frames);
}

void Soundtrack::Reached(Ticks at) {
  WriteUpTo(Frame(at));
}

bool Soundtrack::Finish(Ticks end) {
  const std::uint64_t frame = std::min(Frame(end), last_);
  WriteUpTo(frame);
  // When the kit rendered less than the clock covered, the rest up to the end is written as
  // silence.
  if (next_ < frame) wav_.AppendSilence(frame - next_);
  next_ = frame;
  return wav_.Finish();
}

void Soundtrack::WriteUpTo(std::uint64_t frame) {
  frame = std::min(frame, last_);
  if (!songStart_ || next_ >= frame) return;  // until the music is heard, its start is unknown
  if (next_ < *songStart_) {
    const std::uint64_t silent = std::min(frame, *songStart_) - next_;
    wav_.AppendSilence(silent);
    next_ += silent;
  }
  // Pending frames before the span are dropped; those up to `frame` are written.
  const std::uint64_t pendingEnd = pendingStart_ + pending_.size() / 2;
  // For example, with pending frames 40 to 120, next_ at 100 and frame 110, done is 110: frames
  // 100 to 110 are written, and the 70 frames up to 110 are erased.
  const std::uint64_t done = std::clamp(frame, pendingStart_, pendingEnd);
  if (next_ < done) {
    const std::uint64_t from = std::max(next_, pendingStart_);
    wav_.Append(pending_.data() + 2 * (from - pendingStart_), done - from);
    next_ = done;
  }
  pending_.erase(pending_.begin(), pending_.begin() + 2 * (done - pendingStart_));
  pendingStart_ = done;
}
