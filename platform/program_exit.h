#pragma once
// The one way out of the show: every exit unwinds to the entry point, which closes
// whatever is still open, prints the line and returns the code.

#include <string>

struct ProgramExit {
  int code = 0;
  std::string line;  // printed after the display has gone back to text mode; may be empty
};

[[noreturn]] inline void ExitProgram(int code, std::string line = {}) {
  throw ProgramExit{code, std::move(line)};
}

// The runtime's one-line report for a run-time error, with its number as exit code.
[[noreturn]] void RuntimeError(int code, const std::string& detail);
