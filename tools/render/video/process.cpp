#include "tools/render/video/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <utility>

#include "tools/render/stop_signals.h"

namespace {

// In the child: its message goes straight to the file, past any buffer the parent filled.
void SayFailed(const std::string& role, const char* what) noexcept {
  try {
    const std::string message = "demo-render: " + role + " (pid " + std::to_string(getpid()) +
                                ") failed" + (what ? std::string(": ") + what : "") + "\n";
    (void)!write(STDERR_FILENO, message.data(), message.size());
  } catch (...) {
    // no memory even for the message: the exit code tells it
  }
}

// Whatever the body throws ends here: unwinding further would run the parent's destructors
// in this copy of its stack.
[[noreturn]] void Run(const std::string& role, const std::function<int()>& body) {
  try {
    _exit(body());
  } catch (const std::exception& e) {
    SayFailed(role, e.what());
  } catch (...) {
    SayFailed(role, nullptr);
  }
  _exit(ThrewExitCode);
}

}  // namespace

Process::Process(const std::string& role, const std::function<int()>& body) {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the parent died before the line above
    ForgetStopSignals();
    Run(role, body);
  }
  if (pid < 0) return;
  pid_ = pid;
  // glibc 2.36 declares pidfd_open without C linkage for C++.
  endFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

Process::~Process() {
  if (Running()) Kill();
}

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), endFd_(std::exchange(other.endFd_, -1)) {}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    if (Running()) Kill();
    pid_ = std::exchange(other.pid_, -1);
    endFd_ = std::exchange(other.endFd_, -1);
  }
  return *this;
}

int Process::Wait() {
  int status = 0;
  if (pid_ <= 0) return status;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (endFd_ >= 0) close(endFd_);
  endFd_ = -1;
  return status;
}

int Process::Kill() {
  if (pid_ > 0) kill(pid_, SIGKILL);
  return Wait();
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

std::string MakePipes(int (&first)[2], int (&second)[2]) {
  if (pipe2(first, O_CLOEXEC) != 0)
    return std::string("cannot make a pipe: ") + std::strerror(errno);
  if (pipe2(second, O_CLOEXEC) == 0) return {};
  const std::string error = std::string("cannot make a pipe: ") + std::strerror(errno);
  close(first[0]);
  close(first[1]);
  return error;
}
