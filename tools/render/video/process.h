#pragma once
// A process forked by demo-render to do part of its work. It dies with the process that
// started it, answers a stop signal as it would have before demo-render caught them, and
// leaves only by _exit, whatever happens in it: nothing of the parent's stack, copied into
// it, is unwound there (the temporary folder, the partial outputs, the other processes).

#include <sys/types.h>

#include <functional>
#include <string>

// The exit code of a process whose work threw: what it threw is on its standard error.
inline constexpr int ThrewExitCode = 70;

class Process {
 public:
  Process() = default;
  // Forks a process that runs `body` and leaves with its result, or with ThrewExitCode when
  // it threw; `role` names it in its message then. Running() is false (and errno set) when
  // it could not start.
  Process(const std::string& role, const std::function<int()>& body);
  // Kills it at once, if it still runs, and waits for it.
  ~Process();
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;

  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Readable once it has ended, for poll (a pidfd); -1 once it was waited for.
  int EndFd() const { return endFd_; }
  // Waits for its end, through interruptions; its wait status (0 when it was not running).
  int Wait();
  // Kills it at once and waits for it; its wait status.
  int Kill();

 private:
  pid_t pid_ = -1;
  int endFd_ = -1;
};

// Two pipes, every end closed at an exec: an error message, empty on success (then none
// is left open).
std::string MakePipes(int (&first)[2], int (&second)[2]);

// How a process ended, from its wait status: "ended with exit code 1", "was killed by
// SIGKILL".
std::string HowEnded(int status);
// The stop signal (SIGINT, SIGTERM, SIGHUP) that ended it, else 0.
int StopSignalThatEnded(int status);
