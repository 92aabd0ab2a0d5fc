#include "tools/render/video/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

ChildProcess::ChildProcess(const std::vector<std::string>& argv) : name_(argv.at(0)) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return;
  }
  // Fewer, larger writes: frames are megabytes.
  fcntl(pipeEnds[1], F_SETPIPE_SZ, 1 << 20);
  if (const int capacity = fcntl(pipeEnds[1], F_GETPIPE_SZ); capacity > 0) capacity_ = capacity;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const int failed = posix_spawnp(&pid_, name_.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[0]);
  if (failed != 0) {
    pid_ = -1;
    close(pipeEnds[1]);
    error = "cannot run " + name_ + ": " + std::strerror(failed);
    return;
  }
  input_ = pipeEnds[1];
}

ChildProcess::~ChildProcess() {
  Finish();
}

template <class Put>
bool ChildProcess::Send(const void* data, std::size_t bytes, Put put) {
  const auto* p = static_cast<const char*>(data);
  while (bytes > 0 && input_ >= 0) {
    const ssize_t n = put(p, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = name_ + " stopped reading";
      close(input_);
      input_ = -1;
      return false;
    }
    p += n;
    bytes -= static_cast<std::size_t>(n);
  }
  return input_ >= 0;
}

bool ChildProcess::Write(const void* data, std::size_t bytes) {
  return Send(data, bytes, [this](const char* p, std::size_t n) { return write(input_, p, n); });
}

bool ChildProcess::Lend(const void* data, std::size_t bytes) {
  return Send(data, bytes, [this](const char* p, std::size_t n) {
    const iovec piece{const_cast<char*>(p), n};
    return vmsplice(input_, &piece, 1, 0);
  });
}

bool ChildProcess::Finish() {
  if (input_ >= 0) close(input_);
  input_ = -1;
  if (pid_ <= 0) return false;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!ok && error.empty()) error = name_ + " failed";
  return ok;
}

bool ProgramInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t start = 0;;) {
    const std::size_t colon = folders.find(':', start);
    const std::string folder = folders.substr(start, colon - start);
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) {
      return true;
    }
    if (colon == std::string::npos) return false;
    start = colon + 1;
  }
}
