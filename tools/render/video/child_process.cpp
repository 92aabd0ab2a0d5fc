/*
 * A program is started with its standard input a pipe from this process and its standard error
 * going to a log file. Write feeds it copied bytes and Lend splices pages into the pipe. Reap
 * waits for it once and keeps only the first failure in `error`, with the log's last line. A stop
 * signal seen while sending or waiting kills the program.
 */
#include "tools/render/video/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tools/render/stop_signals.h"

namespace {

// ", saying: ..." with the last line a program wrote to its log, if any.
std::string LastLine(const std::string& log) {
  std::ifstream in(log);
  std::string line, last;
  while (std::getline(in, line)) {
    if (!line.empty()) last = line;
  }
  return last.empty() ? "" : ", saying: " + last;
}

}  // namespace

ChildProcess::ChildProcess(std::string role, const std::vector<std::string>& argv, std::string log)
    : role_(std::move(role)), log_(std::move(log)) {
  // argv.at(0) throws on an empty vector.
  const std::string program = ProgramInPath(argv.at(0));
  if (program.empty()) {
    error = "cannot run " + role_ + ": " + argv[0] + " is not in PATH";
    return;
  }
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return;
  }
  // Fewer, larger writes: frames are megabytes.
  fcntl(pipeEnds[1], F_SETPIPE_SZ, 1 << 20);
  // Capacity stays SIZE_MAX when the pipe size cannot be read.
  if (const int capacity = fcntl(pipeEnds[1], F_GETPIPE_SZ); capacity > 0) capacity_ = capacity;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const int logFd = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // In the started process, the pipe's read end becomes standard input and the log becomes
  // standard error, then execv replaces the process; 127 is returned only when execv fails.
  process_ = Process(role_, [&] {
    dup2(pipeEnds[0], STDIN_FILENO);
    if (logFd >= 0) dup2(logFd, STDERR_FILENO);
    execv(program.c_str(), args.data());
    return 127;
  });
  // errno is read right after starting, before the closes below can change it.
  const int forkError = errno;
  // The parent keeps only the write end, so once the program ends the pipe has no reader left.
  close(pipeEnds[0]);
  if (logFd >= 0) close(logFd);
  if (!process_.Running()) {
    close(pipeEnds[1]);
    error = "cannot run " + role_ + ": " + std::strerror(forkError);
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
    if (StopSignal() != 0) {
      error = StoppedBy(StopSignal());
      Kill();
      return false;
    }
    const ssize_t n = put(p, bytes);
    // A write interrupted by a signal is retried, and the loop top then checks whether it was a
    // stop signal.
    if (n < 0 && errno == EINTR) continue;
    // A failed or zero-byte write means the program no longer reads, so the input is closed and
    // its exit is collected for the message.
    if (n <= 0) {
      close(input_);
      input_ = -1;
      Reap(role_ + " stopped reading");
      if (error.empty()) error = role_ + " stopped reading";
      return false;
    }
    p += n;
    bytes -= static_cast<std::size_t>(n);
  }
  // Returns false also when the input was already closed before any byte was sent.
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
  // Closing the input gives the program end of file, which it needs in order to finish.
  if (input_ >= 0) close(input_);
  input_ = -1;
  if (!process_.Running()) return false;
  // Waits for its end or for a stop signal, whichever comes first.
  pollfd watched[] = {{process_.EndFd(), POLLIN, 0}, {StopSignalFd(), POLLIN, 0}};
  // Polls again after a poll error such as EINTR.
  while (process_.EndFd() >= 0 && StopSignal() == 0 && poll(watched, 2, -1) <= 0) {
  }
  if (StopSignal() != 0) {
    error = StoppedBy(StopSignal());
    Kill();
    return false;
  }
  Reap(role_ + " failed");
  return error.empty();
}

void ChildProcess::Kill() {
  if (input_ >= 0) close(input_);
  input_ = -1;
  if (process_.Running()) kill(process_.Pid(), SIGKILL);
  Reap(role_ + " was stopped");
}

// Waits for the end; a failure is told as `failure` and how it ended.
void ChildProcess::Reap(const std::string& failure) {
  if (!process_.Running()) return;
  const int status = process_.Wait();
  // Anything other than exit code 0, including death by a signal, is a failure.
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!ok && error.empty()) error = failure + ": it " + HowEnded(status) + LastLine(log_);
}

std::string ProgramInPath(const std::string& name) {
  // A name with a slash is used as given, without searching PATH.
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t start = 0;;) {
    const std::size_t colon = folders.find(':', start);
    // At the last folder, colon is npos, and npos - start still takes the rest of the string.
    const std::string folder = folders.substr(start, colon - start);
    // An empty PATH entry stands for the current folder.
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) {
      return candidate;
    }
    if (colon == std::string::npos) return {};
    start = colon + 1;
  }
}
