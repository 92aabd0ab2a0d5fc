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
#include "tools/render/screenshots.h"

namespace {

struct Options {
  std::string data = ".";
  bool timeline = false;
  std::optional<double> escAt;
  std::optional<double> maxSeconds;
  std::string pngDirectory;
  std::vector<double> at;
  bool scale43 = false;
};

constexpr const char* Usage =
    "usage: demo-render [--data DIR] [--timeline] [--esc-at SECONDS] [--max-seconds SECONDS]\n"
    "  --data DIR          folder of data.000 to data.003 (default: the current one)\n"
    "  --timeline          one JSON line per scene on standard output\n"
    "  --esc-at SECONDS    press Esc at that time of the show\n"
    "  --max-seconds S     stop a show that has not ended by then (default 1200)\n"
    "  --png DIR --at T1,T2,...  PNG pictures of the screen at those times of the show\n"
    "  --scale 4:3         pictures in the shape a viewer sees (1600x1200)\n";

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

std::vector<double> SecondsList(const char* text) {
  std::vector<double> list;
  std::string item;
  for (const char* p = text;; ++p) {
    if (*p == ',' || *p == '\0') {
      list.push_back(Seconds(item.c_str()));
      item.clear();
      if (*p == '\0') return list;
    } else {
      item += *p;
    }
  }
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
    } else if (arg == "--png") {
      o.pngDirectory = value();
    } else if (arg == "--at") {
      o.at = SecondsList(value());
    } else if (arg == "--scale") {
      if (std::string(value()) != "4:3") BadUsage("--scale takes 4:3");
      o.scale43 = true;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << Usage;
      std::exit(0);
    } else {
      BadUsage("unknown option " + arg);
    }
  }
  if (o.pngDirectory.empty() != o.at.empty()) BadUsage("--png and --at go together");
  return o;
}

Ticks ToTicks(double seconds) {
  return static_cast<Ticks>(seconds * TicksPerSecond + 0.5);
}

struct SceneSpan {
  std::string name;
  Ticks start = 0, end = 0;
  MusicStamp startStamp, endStamp;
  bool ended = false;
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
    if (!spans.empty())
      spans.back() = {
          spans.back().name, spans.back().start, at, spans.back().startStamp, stamp, true};
    if (name != nullptr) spans.push_back({name, at, at, stamp, stamp});
  });
  Screenshots screenshots(options.pngDirectory, options.at, options.scale43);
  if (!options.at.empty()) {
    machine.OnShown([&](Ticks from, Ticks to) { screenshots.Shown(machine, from, to); });
  }

  SetMachine(&machine);
  const int code = RunShow();
  SetMachine(nullptr);
  if (!spans.empty() && !spans.back().ended) spans.back().end = machine.Now();

  // The show's own console lines; beside a timeline they go to standard error.
  (options.timeline ? std::cerr : std::cout) << machine.Console() << std::flush;
  if (options.timeline) PrintTimeline(spans);
  if (!screenshots.error.empty()) {
    std::cerr << "demo-render: " << screenshots.error << "\n";
    return code == 0 ? 1 : code;
  }
  for (double missed : screenshots.Missed()) {
    std::cerr << "demo-render: the show had ended before " << missed << " s\n";
  }
  return code;
}
