/*
 * Wraps ExitProgram with the runtime's report line, keeping the code as exit code.
 */
#include "platform/program_exit.h"

void RuntimeError(int code, const std::string& detail) {
  ExitProgram(code, "Runtime error " + std::to_string(code) + ": " + detail);
}
