/*
 * Puts data files behind one interface, backed by either a buffered system stream or a span of
 * memory; the free functions dispatch through it and return 0 or an errno value. OpenDataFile and
 * OpenMemoryDataFile allocate with new, and CloseDataFile closes and then deletes, so each file is
 * closed only once.
 */
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/platform.h"

// Where an open data file's bytes come from.
struct DataFile {
  virtual ~DataFile() = default;
  virtual int Read(std::uint8_t* bytes, int count, int& read) = 0;
  virtual int Close() = 0;
};

namespace {

// The system's buffered stream: each read of a few bytes is a copy, not a system call.
class StreamFile final : public DataFile {
 public:
  explicit StreamFile(std::FILE* stream) : stream_(stream) {}

  int Read(std::uint8_t* bytes, int count, int& read) override {
    // Clearing errno first keeps a stale value from being reported; a failure that sets none
    // reports EIO.
    errno = 0;
    read = static_cast<int>(std::fread(bytes, 1, static_cast<std::size_t>(count), stream_));
    // A short read counts as an error only when the stream's error flag is set; otherwise it is
    // the end of the file.
    if (read < count && std::ferror(stream_)) return errno != 0 ? errno : EIO;
    return 0;
  }

  int Close() override {
    errno = 0;
    return std::fclose(stream_) != 0 ? (errno != 0 ? errno : EIO) : 0;
  }

 private:
  std::FILE* stream_;
};

class MemoryFile final : public DataFile {
 public:
  explicit MemoryFile(std::span<const std::uint8_t> bytes) : left_(bytes) {}

  int Read(std::uint8_t* bytes, int count, int& read) override {
    // Each read takes at most what is left, so the last read returns fewer bytes and every later
    // one returns 0.
    read = static_cast<int>(std::min(left_.size(), static_cast<std::size_t>(count)));
    std::copy_n(left_.data(), read, bytes);
    left_ = left_.subspan(static_cast<std::size_t>(read));
    return 0;
  }

  int Close() override { return 0; }

 private:
  std::span<const std::uint8_t> left_;
};

}  // namespace

int OpenDataFile(std::string_view name, DataFile*& file) {
  errno = 0;
  std::FILE* stream = std::fopen(Machine().DataPath(name).c_str(), "rb");
  if (stream == nullptr) return errno != 0 ? errno : EIO;
  file = new StreamFile(stream);
  return 0;
}

DataFile* OpenMemoryDataFile(std::span<const std::uint8_t> bytes) {
  return new MemoryFile(bytes);
}

int ReadDataFile(DataFile* file, std::uint8_t* bytes, int count, int& read) {
  return file->Read(bytes, count, read);
}

int CloseDataFile(DataFile* file) {
  const int error = file->Close();
  delete file;
  return error;
}
