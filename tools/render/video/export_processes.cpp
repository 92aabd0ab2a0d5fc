#include "tools/render/video/export_processes.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <utility>

#include "tools/render/stop_signals.h"

ExportProcesses::ExportProcesses(SegmentWork work, unsigned count,
                                 const std::function<int(const SegmentWork&)>& run)
    : work_(std::move(work)), encoded_(work_.segments.size(), false) {
  // The encoders of an encoding process that dies come to this one, which waits for them.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  int queue[2], reports[2];
  startError_ = MakePipes(queue, reports);
  if (!startError_.empty()) return;
  // The whole queue fits in the pipe: the processes take from it in order.
  for (std::int32_t k = 0; k < static_cast<std::int32_t>(work_.segments.size()); ++k) {
    (void)!write(queue[1], &k, sizeof k);
  }
  close(queue[1]);
  work_.queue = queue[0];
  work_.reports = reports[1];
  std::cout.flush();
  std::cerr.flush();
  for (unsigned p = 0; p < count; ++p) {
    Process worker("an encoding process", [&] {
      close(reports[0]);
      return run(work_);
    });
    if (!worker.Running()) {
      startError_ = std::string("cannot start an encoding process: ") + std::strerror(errno);
      break;
    }
    workers_.push_back(std::move(worker));
  }
  // Only the processes hold the ends they use: the reports end when they all have.
  close(queue[0]);
  close(reports[1]);
  reports_ = reports[0];
}

ExportProcesses::~ExportProcesses() {
  StopAndWaitForAll();
  if (reports_ >= 0) close(reports_);
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

ChildProcess& ExportProcesses::StartMuxer(const std::vector<std::string>& argv,
                                          const std::string& log) {
  muxer_ = std::make_unique<ChildProcess>("ffmpeg storing the video", argv, log);
  return *muxer_;
}

std::string ExportProcesses::WaitFor(std::size_t segment,
                                     const std::function<void(std::size_t)>& done) {
  while (!encoded_[segment]) {
    std::vector<pollfd> watched = {{StopSignalFd(), POLLIN, 0}, {reports_, POLLIN, 0}};
    for (const Process& worker : workers_) watched.push_back({worker.EndFd(), POLLIN, 0});
    watched.push_back({muxer_ ? muxer_->EndFd() : -1, POLLIN, 0});
    const int ready = StopSignal() != 0 ? 0 : poll(watched.data(), watched.size(), -1);
    // A stop signal sent to the whole group also ends the processes: it is what happened.
    if (StopSignal() != 0) {
      stoppedBy_ = StopSignal();
      return ::StoppedBy(stoppedBy_);
    }
    if (ready < 0) {
      if (errno == EINTR) continue;
      return std::string("cannot wait for the encoding processes: ") + std::strerror(errno);
    }
    // A report tells more than the end of the process that sent it.
    if (watched[1].revents != 0) {
      if (std::string error = ReadReport(done); !error.empty()) return error;
    }
    for (std::size_t w = 0; w < workers_.size(); ++w) {
      if (watched[2 + w].revents == 0) continue;
      if (std::string error = Ended(workers_[w]); !error.empty()) return error;
    }
    if (watched.back().revents != 0) {
      muxer_->Finish();
      return muxer_->error.empty() ? "ffmpeg storing the video ended before its input"
                                   : muxer_->error;
    }
    if (reports_ < 0 && !encoded_[segment]) {
      return "the encoding processes ended before segment " + std::to_string(segment) +
             " was encoded";
    }
  }
  return {};
}

std::string ExportProcesses::ReadReport(const std::function<void(std::size_t)>& done) {
  SegmentReport report;
  const ssize_t n = read(reports_, &report, sizeof report);
  if (n < 0 && errno == EINTR) return {};
  if (n == 0) {
    // Every process has ended; how each did is told by its end.
    close(reports_);
    reports_ = -1;
    return {};
  }
  if (n != sizeof report || report.segment < 0 ||
      static_cast<std::size_t>(report.segment) >= encoded_.size()) {
    return "an encoding process sent a bad report";
  }
  report.error[sizeof report.error - 1] = '\0';
  if (report.error[0] != '\0') return report.error;
  encoded_[static_cast<std::size_t>(report.segment)] = true;
  done(static_cast<std::size_t>(report.segment));
  return {};
}

std::string ExportProcesses::Ended(Process& worker) {
  const pid_t pid = worker.Pid();
  const int status = worker.Wait();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  stoppedBy_ = StopSignalThatEnded(status);
  return "an encoding process (pid " + std::to_string(pid) + ") " + HowEnded(status);
}

void ExportProcesses::StopAndWaitForAll() {
  if (muxer_) muxer_->Kill();
  for (Process& worker : workers_) worker.Kill();
  // The encoders of killed processes, killed with them, came here to be waited for.
  while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
  }
}
