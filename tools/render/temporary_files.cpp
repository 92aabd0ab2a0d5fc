/*
 * TemporaryFolder makes a private folder under the system temporary path and removes it, with its
 * contents, when destroyed. OutputFile creates an empty hidden file beside the path asked for;
 * Keep renames it over that path, otherwise the destructor unlinks it. The free functions check a
 * path before any work and word write errors.
 */
#include "tools/render/temporary_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder() {
  std::error_code failed;
  const fs::path parent = fs::temp_directory_path(failed);
  // mkdtemp fills in the six X's in place, so the name must be a writable string.
  std::string name = parent / "demo-render-XXXXXX";
  if (failed) {
    error = "cannot make a temporary folder: " + failed.message();
  } else if (mkdtemp(name.data()) == nullptr) {
    error = "cannot make a temporary folder in " + parent.string() + ": " + std::strerror(errno);
  } else {
    path_ = name;
  }
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  // Only a folder that was actually made is removed, and removal errors are ignored.
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

// A hidden name in the same folder, so that the rename at the end is one step. Made with
// the permissions any new file gets, which the rename keeps.
OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  if (path_.empty()) return;
  const fs::path target(path_);
  // Tries ".NAME.partial-PID-0" up to ".NAME.partial-PID-99", moving on only while the name
  // already exists.
  for (int attempt = 0; attempt < 100 && temporary_.empty(); ++attempt) {
    std::string name(1, '.');
    name += target.filename().string();
    name += ".partial-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    const std::string candidate = (target.parent_path() / name).string();
    // O_EXCL never opens an existing file, and the mode 0666 is narrowed by the umask.
    const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      temporary_ = candidate;
    } else if (errno != EEXIST) {
      error = WriteError(path_, errno);
      return;
    }
  }
  if (temporary_.empty()) error = "cannot make a temporary file beside " + path_;
}

OutputFile::~OutputFile() {
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool OutputFile::Keep() {
  if (temporary_.empty()) return error.empty();
  if (rename(temporary_.c_str(), path_.c_str()) != 0) {
    error = WriteError(path_, errno);
    return false;
  }
  // Cleared so that the destructor does not unlink the file now at path_.
  temporary_.clear();
  return true;
}

std::string OutputFile::Named(std::string message) const {
  if (temporary_.empty()) return message;
  // Every place the temporary name appears is replaced.
  for (std::size_t at; (at = message.find(temporary_)) != std::string::npos;) {
    message.replace(at, temporary_.size(), path_);
  }
  return message;
}

std::string OutputPathProblem(const std::string& path) {
  const fs::path target(path);
  // A bare file name lies in the current folder.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code failed;
  if (!fs::exists(folder, failed)) return "the folder of " + path + " does not exist";
  if (!fs::is_directory(folder, failed)) return "the folder of " + path + " is not a folder";
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    return "cannot write into the folder of " + path + ": " + std::strerror(errno);
  }
  if (fs::is_directory(target, failed)) return path + " is a folder";
  return {};
}

std::string FullDiskNote(const std::string& folder) {
  struct statvfs space;
  // The result is also empty when statvfs fails; the note is added only when no blocks are
  // available to unprivileged users.
  if (statvfs(folder.c_str(), &space) != 0 || space.f_bavail > 0) return {};
  return ": no space left on device in " + folder;
}

std::string WriteError(const std::string& path, int error) {
  std::string reason = std::strerror(error);
  // Lowercasing the first letter fits strerror's text after the colon.
  if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(reason[0]));
  return "cannot write " + path + ": " + reason;
}
