// demo: the show, in a window, with sound. No arguments but --help and --version; the
// data files are read from the current directory, else from the installed data folder
// or data/ beside the program.

#include <cstdio>

#include "platform/command_line.h"
#include "platform/native/live_platform.h"
#include "show/show.h"
#include "tools/icon/window_icon.h"

namespace {
constexpr const char* Usage =
    "Usage: demo [--help | --version]\n"
    "A self-running music demo in 320x200 and 256 colours: twelve scenes, every change\n"
    "timed by the order position and row of an S3M music module. It plays in a window\n"
    "with sound and takes no other arguments.\n"
    "\n"
    "Keys:\n"
    "  Esc                  leave the show at any moment\n"
    "  Alt+Enter, F11       fullscreen and back\n"
    "Closing the window leaves as Esc does.\n"
    "\n"
    "The data files data.000 to data.003 are read from the current folder; a file not\n"
    "there is read from the installed data folder (../share/demo beside the program),\n"
    "else from data/ beside the program.\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";
}  // namespace

int main(int argc, char** argv) {
  if (AnsweredHelpOrVersion(argc, argv, "demo", Usage)) return 0;
  if (argc > 1) {
    std::fprintf(stderr, "demo: unknown argument '%s' (usage: demo [--help | --version])\n",
                 argv[1]);
    return 2;
  }
  const auto machine = MakeLivePlatform(
      {.title = DEMO_TITLE, .iconSide = WindowIconSide, .iconPixels = WindowIconPixels});
  SetMachine(machine.get());
  const int code = RunShow();
  SetMachine(nullptr);
  return code;
}
