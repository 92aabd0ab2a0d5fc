#pragma once
// A 16-bit stereo 44.1 kHz WAV file written as the frames come; the sizes in its header
// are filled in at the end.

#include <cstdint>
#include <cstdio>
#include <string>

class WavFile {
 public:
  explicit WavFile(const std::string& path);
  ~WavFile();
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  void Append(const std::int16_t* stereo, std::size_t frames);
  void AppendSilence(std::uint64_t frames);
  // Completes the header and closes the file; false (and `error`) when anything failed.
  bool Finish();
  std::string error;

 private:
  void Fail(const std::string& what);
  void FailWriting();  // after a failed write, by its errno

  std::string path_;
  std::FILE* file_ = nullptr;
  std::uint64_t frames_ = 0;
};
