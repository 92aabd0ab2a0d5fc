#pragma once
// SIGINT, SIGTERM and SIGHUP ask demo-render to stop: whatever it is doing ends at its next
// step, every process it started is stopped and its temporary files are removed on the
// way out. A signal ignored when demo-render started (SIGINT in a script's background job,
// SIGHUP under nohup) stays ignored. The handlers do not restart blocking calls, which then
// fail with EINTR.

#include <string>

void CatchStopSignals();
// The signal that asked to stop; 0 until one did.
int StopSignal();
// Readable once a stop signal came, for poll: a pipe that is never drained.
int StopSignalFd();
// For a process forked to do part of the work: the actions as before CatchStopSignals.
void ForgetStopSignals();

// "stopped by SIGINT"
std::string StoppedBy(int signal);
// The exit code after a stop signal: 128 + its number.
inline int StopExitCode(int signal) {
  return 128 + signal;
}
