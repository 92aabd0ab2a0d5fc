#pragma once
// Where the rendered music goes: a sound device, the silent device, or a virtual sink.

#include <cstdint>

class Song;

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual bool Open() = 0;  // false when the device is not there
  virtual void Close() = 0;
  virtual void Play(Song* player) = 0;  // nullptr: silence
  // The frame of the song being heard now, never going backwards while one song plays.
  virtual std::uint64_t HeardFrame() = 0;
  // Outputs that render on demand render up to this frame; a device renders on its own.
  virtual void RenderUpTo(std::uint64_t /*frame*/) {}
};
