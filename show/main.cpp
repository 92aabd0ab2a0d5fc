// demo: the show, full screen, with sound; in a window, from a moment of its own, or again
// and again, as its options ask. The data files are read from the current directory, else
// from the installed data folder or data/ beside the program.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "gfx/captions.h"
#include "platform/command_line.h"
#include "platform/native/live_platform.h"
#include "show/show.h"
#include "tools/icon/window_icon.h"

namespace {
// The help text is built at start-up from LatestMomentSeconds, so the range it prints is the one
// --at checks.
const std::string Usage =
    "Usage: demo [--window] [--at SECONDS] [--loop] [--gentle] [--subtitles] | --help | --version\n"
    "A self-running music demo in 320x200 and 256 colours: twelve scenes, every change\n"
    "timed by the order position and row of an S3M music module. It fills the screen\n"
    "(the picture at 4:3 between black bars) and plays with sound.\n"
    "\n"
    "Keys:\n"
    "  Esc                  leave the show at any moment\n"
    "  Alt+Enter, F11       full screen and back\n"
    "Closing the window leaves as Esc does.\n"
    "\n"
    "The data files data.000 to data.003 are read from the current folder; when it holds\n"
    "none of them, from the installed data folder (../share/demo beside the program),\n"
    "else from data/ beside the program. One folder supplies all four.\n"
    "\n"
    "Options:\n"
    "  --window      play in a window (960x720, any size) instead of full screen\n"
    "  --at SECONDS  start at that moment of the show (0 to " +
    std::to_string(LatestMomentSeconds) +
    "): the show runs from its\n"
    "                start unseen, then goes on with the music from exactly there\n"
    "  --loop        play the show again after its end, for ever (Esc leaves)\n"
    "  --gentle      fewer flashes: no part of the screen flashes more than three times a\n"
    "                second; only the changes that would are softened, the rest is exact\n"
    "  --subtitles   English captions of the show's Finnish texts, under the picture (in\n"
    "                the black bar where they fit) or over its bottom edge\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n";
// The short usage follows every error message.
constexpr const char* UsageLine =
    "usage: demo [--window] [--at SECONDS] [--loop] [--gentle] [--subtitles] | --help | --version";

struct ShowOptions {
  bool window = false;
  bool loop = false;
  bool gentle = false;
  bool subtitles = false;
  std::optional<Ticks> at;
};

// Every usage error writes one line to stderr and exits with status 2.
[[noreturn]] void UsageError(const std::string& what) {
  std::fprintf(stderr, "demo: %s (%s)\n", what.c_str(), UsageLine);
  std::exit(2);
}

// Any text MomentOfShow refuses ends the program here, and the message names the accepted range.
Ticks StartMoment(const char* text) {
  const std::optional<Ticks> moment = MomentOfShow(text);
  if (!moment) {
    UsageError("--at wants seconds from 0 to " + std::to_string(LatestMomentSeconds) + ", not '" +
               std::string(text) + "'");
  }
  return *moment;
}

// Options may come in any order. A repeated --at keeps the last value, and any argument not listed
// is an error.
ShowOptions ParseOptions(int argc, char** argv) {
  ShowOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--window") {
      options.window = true;
    } else if (argument == "--loop") {
      options.loop = true;
    } else if (argument == "--gentle") {
      options.gentle = true;
    } else if (argument == "--subtitles") {
      options.subtitles = true;
    } else if (argument == "--at" && i + 1 < argc) {
      options.at = StartMoment(argv[++i]);
    } else if (argument == "--at") {
      UsageError("--at wants a number of seconds");
    } else {
      UsageError("unknown argument '" + std::string(argument) + "'");
    }
  }
  return options;
}
}  // namespace

int main(int argc, char** argv) {
  if (AnsweredHelpOrVersion(argc, argv, "demo", Usage)) return 0;
  const ShowOptions options = ParseOptions(argc, argv);
  // --loop both keeps the window between runs and makes RunShow play again. Without --subtitles
  // the caption is null, so no captions are shown.
  const auto machine = MakeLivePlatform(
      {.look = {.title = DEMO_TITLE, .iconSide = WindowIconSide, .iconPixels = WindowIconPixels},
       .window = options.window,
       .startAt = options.at,
       .keepWindow = options.loop,
       .gentle = options.gentle,

       .caption = options.subtitles ? ShownCaption : nullptr});
  // The platform is set only for the length of RunShow, and Machine() reaches it only then.
  SetMachine(machine.get());
  const int code = RunShow(options.loop ? AfterTheEnd::PlayAgain : AfterTheEnd::Leave);
  SetMachine(nullptr);
  return code;
}
