/*
 * One handler serves all three stop signals: it keeps the first signal and writes a byte to a
 * self-pipe, so code that polls StopSignalFd wakes up. ForgetStopSignals restores the saved
 * actions and closes the pipe.
 */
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
  // Only the first signal is kept; later ones still write to the pipe.
  if (stopSignal == 0) stopSignal = signal;
  (void)!write(stopPipe[1], "!", 1);
  errno = saved;
}

}  // namespace

void CatchStopSignals() {
  // Without the pipe no handler is installed, so the signals keep their earlier actions.
  if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action = {};
  action.sa_handler = Caught;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < Signals.size(); ++i) {
    sigaction(Signals[i], nullptr, &before[i]);
    if (before[i].sa_handler != SIG_IGN) sigaction(Signals[i], &action, nullptr);
  }
}

int StopSignal() {
  return stopSignal;
}

int StopSignalFd() {
  return stopPipe[0];
}

void ForgetStopSignals() {
  for (std::size_t i = 0; i < Signals.size(); ++i) sigaction(Signals[i], &before[i], nullptr);
  for (int& end : stopPipe) {
    if (end >= 0) close(end);
    end = -1;
  }
}

std::string StoppedBy(int signal) {
  const char* name = sigabbrev_np(signal);
  return std::string("stopped by SIG") + (name != nullptr ? name : std::to_string(signal));
}
