#include "tools/render/video/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tools/render/stop_signals.h"

pid_t ForkChild() {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);  // the parent died before the line above
  ForgetStopSignals();
  return 0;
}

// glibc 2.36 declares pidfd_open without C linkage for C++.
int EndFdOf(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

int WaitForEnd(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

std::string HowEnded(int status) {
  if (WIFSIGNALED(status)) {
    const char* name = sigabbrev_np(WTERMSIG(status));
    return std::string("was killed by SIG") +
           (name != nullptr ? name : std::to_string(WTERMSIG(status)));
  }
  return "ended with exit code " + std::to_string(WEXITSTATUS(status));
}

int StopSignalThatEnded(int status) {
  if (!WIFSIGNALED(status)) return 0;
  const int signal = WTERMSIG(status);
  return signal == SIGINT || signal == SIGTERM || signal == SIGHUP ? signal : 0;
}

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
  if (const int capacity = fcntl(pipeEnds[1], F_GETPIPE_SZ); capacity > 0) capacity_ = capacity;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const int logFd = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_ = ForkChild();
  if (pid_ == 0) {
    dup2(pipeEnds[0], STDIN_FILENO);
    if (logFd >= 0) dup2(logFd, STDERR_FILENO);
    execv(program.c_str(), args.data());
    _exit(127);
  }
  const int forkError = errno;
  close(pipeEnds[0]);
  if (logFd >= 0) close(logFd);
  if (pid_ < 0) {
    close(pipeEnds[1]);
    error = "cannot run " + role_ + ": " + std::strerror(forkError);
    return;
  }
  input_ = pipeEnds[1];
  pidfd_ = EndFdOf(pid_);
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
    if (n < 0 && errno == EINTR) continue;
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
  // Waits for its end or for a stop signal, whichever comes first.
  pollfd watched[] = {{pidfd_, POLLIN, 0}, {StopSignalFd(), POLLIN, 0}};
  while (pidfd_ >= 0 && StopSignal() == 0 && poll(watched, 2, -1) <= 0) {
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
  if (pid_ > 0) kill(pid_, SIGKILL);
  Reap(role_ + " was stopped");
}

// Waits for the end; a failure is told as `failure` and how it ended.
void ChildProcess::Reap(const std::string& failure) {
  if (pid_ <= 0) return;
  const int status = WaitForEnd(pid_);
  pid_ = -1;
  if (pidfd_ >= 0) close(pidfd_);
  pidfd_ = -1;
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!ok && error.empty()) error = failure + ": it " + HowEnded(status) + LastLine(log_);
}

std::string ProgramInPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t start = 0;;) {
    const std::size_t colon = folders.find(':', start);
    const std::string folder = folders.substr(start, colon - start);
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) {
      return candidate;
    }
    if (colon == std::string::npos) return {};
    start = colon + 1;
  }
}
