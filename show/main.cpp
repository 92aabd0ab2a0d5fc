// demo: the show, in a window, with sound. No arguments; the data files are read from
// the current directory.

#include "platform/live_platform.h"
#include "show/show.h"

int main() {
  const auto machine = MakeLivePlatform();
  SetMachine(machine.get());
  const int code = RunShow();
  SetMachine(nullptr);
  return code;
}
