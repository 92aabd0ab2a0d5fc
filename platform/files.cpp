#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/platform.h"

// The system's buffered stream: each read of a few bytes is a copy, not a system call.
struct DataFile {
  std::FILE* stream;
};

int OpenDataFile(std::string_view name, DataFile*& file) {
  errno = 0;
  std::FILE* stream = std::fopen(Machine().DataPath(name).c_str(), "rb");
  if (stream == nullptr) return errno != 0 ? errno : EIO;
  file = new DataFile{stream};
  return 0;
}

int ReadDataFile(DataFile* file, std::uint8_t* bytes, int count, int& read) {
  errno = 0;
  read = static_cast<int>(std::fread(bytes, 1, static_cast<std::size_t>(count), file->stream));
  if (read < count && std::ferror(file->stream)) return errno != 0 ? errno : EIO;
  return 0;
}

int CloseDataFile(DataFile* file) {
  errno = 0;
  const int result = std::fclose(file->stream);
  delete file;
  return result != 0 ? (errno != 0 ? errno : EIO) : 0;
}
