#include "tools/render/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace {

constexpr std::array<int, 3> Signals = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t stopSignal = 0;
int stopPipe[2] = {-1, -1};
std::array<struct sigaction, Signals.size()> before{};

void Caught(int signal) {
  const int saved = errno;
  if (stopSignal == 0) stopSignal = signal;
  (void)!write(stopPipe[1], "!", 1);
  errno = saved;
}

}  // namespace

void CatchStopSignals() {
  if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action = {};
  action.sa_handler = Caught;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < Signals.size(); ++i) {
    sigaction(Signals[i], nullptr, &before[i]);
    // Started under nohup: hanging up is not for us.
    if (Signals[i] == SIGHUP && before[i].sa_handler == SIG_IGN) continue;
    sigaction(Signals[i], &action, nullptr);
  }
}

int StopSignal() {
  return stopSignal;
}

int StopSignalFd() {
  return stopPipe[0];
}

void ForgetStopSignals() {
  for (std::size_t i = 0; i < Signals.size(); ++i) {
    struct sigaction action = before[i];
    // A process that ignored SIGINT when started in the background still stops for it.
    if (Signals[i] != SIGHUP) action.sa_handler = SIG_DFL;
    sigaction(Signals[i], &action, nullptr);
  }
  for (int& end : stopPipe) {
    if (end >= 0) close(end);
    end = -1;
  }
}

std::string StoppedBy(int signal) {
  const char* name = sigabbrev_np(signal);
  return std::string("stopped by SIG") + (name != nullptr ? name : std::to_string(signal));
}
