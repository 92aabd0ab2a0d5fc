// demo-render: plays the show on the virtual clock, deterministically and faster than
// real time, and writes what is asked for.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/music_kit.h"
#include "platform/virtual_platform.h"
#include "show/show.h"

namespace {

struct Options {
  std::string data = ".";
  bool timeline = false;
  std::optional<double> escAt;
  std::optional<double> maxSeconds;
};

constexpr const char* Usage =
    "usage: demo-render [--data DIR] [--timeline] [--esc-at SECONDS] [--max-seconds SECONDS]\n"
    "  --data DIR          folder of data.000 to data.003 (default: the current one)\n"
    "  --timeline          one JSON line per scene on standard output\n"
    "  --esc-at SECONDS    press Esc at that time of the show\n"
    "  --max-seconds S     stop a show that has not ended by then (default 1200)\n";

[[noreturn]] void BadUsage(const std::string& why) {
  std::cerr << "demo-render: " << why << "\n" << Usage;
  std::exit(2);
}

double Seconds(const char* text) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(value >= 0)) BadUsage(std::string("not a time: ") + text);
  return value;
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) BadUsage(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--data") {
      o.data = value();
    } else if (arg == "--timeline") {
      o.timeline = true;
    } else if (arg == "--esc-at") {
      o.escAt = Seconds(value());
    } else if (arg == "--max-seconds") {
      o.maxSeconds = Seconds(value());
    } else if (arg == "--help" || arg == "-h") {
      std::cout << Usage;
      std::exit(0);
    } else {
      BadUsage("unknown option " + arg);
    }
  }
  return o;
}

Ticks ToTicks(double seconds) {
  return static_cast<Ticks>(seconds * TicksPerSecond + 0.5);
}

struct SceneSpan {
  std::string name;
  Ticks start = 0, end = 0;
  MusicStamp startStamp, endStamp;
};

void PrintTimeline(const std::vector<SceneSpan>& spans) {
  for (const SceneSpan& s : spans) {
    std::printf(
        "{\"name\": \"%s\", \"start\": %.3f, \"end\": %.3f, \"position\": %u, \"row\": %u, "
        "\"end_position\": %u, \"end_row\": %u}\n",
        s.name.c_str(), static_cast<double>(s.start) / TicksPerSecond,
        static_cast<double>(s.end) / TicksPerSecond, s.startStamp.order, s.startStamp.row,
        s.endStamp.order, s.endStamp.row);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  VirtualOptions v{.dataDirectory = options.data};
  if (options.escAt) v.escAt = ToTicks(*options.escAt);
  if (options.maxSeconds) v.maxTicks = ToTicks(*options.maxSeconds);
  VirtualPlatform machine(v);

  std::vector<SceneSpan> spans;
  machine.OnScene([&](const char* name, Ticks at) {
    const MusicStamp stamp = machine.Music().HeardStamp();
    if (!spans.empty()) {
      spans.back().end = at;
      spans.back().endStamp = stamp;
    }
    if (name != nullptr) spans.push_back({name, at, at, stamp, stamp});
  });

  SetMachine(&machine);
  const int code = RunShow();
  SetMachine(nullptr);
  if (!spans.empty() && spans.back().end == spans.back().start) spans.back().end = machine.Now();

  // The show's own console lines; beside a timeline they go to standard error.
  (options.timeline ? std::cerr : std::cout) << machine.Console() << std::flush;
  if (options.timeline) PrintTimeline(spans);
  return code;
}
