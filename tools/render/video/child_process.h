#pragma once
// A program run with an argument vector (no shell), its standard input a pipe we write.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ChildProcess {
 public:
  // Starts argv[0], looked up in PATH. On failure `error` says why.
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Running() const { return pid_ > 0; }
  // False once the program has stopped reading.
  bool Write(const void* data, std::size_t bytes);
  // Like Write, but the pipe takes the memory's pages, not a copy of them (vmsplice). The
  // program reads them later, so they must not change before it has: that is sure once as
  // much as the pipe holds (Capacity) has been put in after them.
  bool Lend(const void* data, std::size_t bytes);
  std::size_t Capacity() const { return capacity_; }
  // Closes its input and waits; true when it ended with code 0.
  bool Finish();
  std::string error;

 private:
  template <class Put>
  bool Send(const void* data, std::size_t bytes, Put put);

  pid_t pid_ = -1;
  int input_ = -1;
  std::size_t capacity_ = SIZE_MAX;
  std::string name_;
};

// Whether a program of this name is in PATH, for a message before any work is done.
bool ProgramInPath(const std::string& name);
