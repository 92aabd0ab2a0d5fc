#pragma once
// A program a video export runs (ffmpeg), in a Process of its own: started with an argument
// vector (no shell), its standard input a pipe we write.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/render/video/process.h"

class ChildProcess {
 public:
  // Starts argv[0], looked up in PATH; `role` names it in messages ("ffmpeg storing the
  // video"). Its standard error goes to the file `log`, whose last line a failure tells,
  // so that a stopped export does not show what its programs said as they were stopped.
  // On failure `error` says why.
  ChildProcess(std::string role, const std::vector<std::string>& argv, std::string log);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Running() const { return process_.Running(); }
  // Readable when the program has ended, for poll; -1 once it was waited for.
  int EndFd() const { return process_.EndFd(); }
  // False once the program has stopped reading, or when demo-render is asked to stop.
  bool Write(const void* data, std::size_t bytes);
  // Like Write, but the pipe takes the memory's pages, not a copy of them (vmsplice). The
  // program reads them later, so they must not change before it has: that is sure once as
  // much as the pipe holds (Capacity) has been put in after them.
  bool Lend(const void* data, std::size_t bytes);
  std::size_t Capacity() const { return capacity_; }
  // Closes its input and waits; true when it ended with code 0. A stop signal kills it.
  bool Finish();
  // Kills it at once and waits for it.
  void Kill();
  std::string error;

 private:
  template <class Put>
  bool Send(const void* data, std::size_t bytes, Put put);
  void Reap(const std::string& failure);

  std::string role_, log_;
  Process process_;
  int input_ = -1;
  std::size_t capacity_ = SIZE_MAX;
};

// Where a program of this name is in PATH; empty when it is not.
std::string ProgramInPath(const std::string& name);
