/*
 * Turns the command line into Options. Arguments are matched in order; an option that takes a
 * value consumes the next argument, and that value is checked by its own parser as it is read. A
 * bad value or an unknown option prints the reason and the usage text and exits with status 2.
 * Once every argument is read, Check tests the rules that involve several options, so their order
 * on the line does not matter.
 */
#include "tools/render/options.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/command_line.h"
#include "tools/render/subtitles.h"
#include "tools/render/video/frame_plan.h"

namespace {

// Printed after every usage error, below the reason, and given to the help answer.
constexpr const char* Usage =
    "Usage: demo-render [--data DIR] [options]\n"
    "  --data DIR          folder of data.000 to data.003 (default: the current one, else\n"
    "                      the installed data folder, as the show)\n"
    "  --timeline          one JSON line per scene on standard output\n"
    "  --video OUT.mp4     the show as an H.264/AAC video (needs ffmpeg)\n"
    "  --fps N             the video's frames a second: 70 (the show's own, the default), 60,\n"
    "                      50, 30, 25, 24 or another that divides a second evenly\n"
    "  --preset NAME       x264's preset for the video, ultrafast to veryslow (default ultrafast)\n"
    "  --crf N             x264's quality for the video, 0 to 51, lower is better (default 15)\n"
    "  --size WxH          size of the video and of scaled pictures (default 1440x1080);\n"
    "                      the picture is 4:3, centred with black bars in other shapes\n"
    "  --wav OUT.wav       the soundtrack as the show played it, 44.1 kHz stereo\n"
    "  --subtitles OUT     English captions of the show's texts, OUT.vtt (WebVTT) or OUT.srt\n"
    "                      (SubRip); the video carries them too, as a subtitle track\n"
    "  --music-rows FILE   the song's table of rows: \"frame order row\" at each change\n"
    "  --png DIR --at T1,T2,...  PNG pictures of the screen at those times of the show\n"
    "  --png DIR --every S       a PNG picture every S seconds\n"
    "  --frames DIR        a PNG picture of every frame presented, its time in the name\n"
    "  --scale 4:3         pictures at --size, as a viewer sees them, instead of 320x200\n"
    "  --from S, --to S    the outputs cover this part of the show (it still runs from 0)\n"
    "  --esc-at SECONDS    press Esc at that time of the show\n"
    "  --gentle            the gentle mode in every output: no part of the screen flashes\n"
    "                      more than three times a second (the rest of the picture exact)\n"
    "  --flash-report      where the picture flashes more than three times a second: one\n"
    "                      line per stretch (scene, from, to, worst flashes a second,\n"
    "                      general or red), then the total\n"
    "  --flash-report-of VIDEO  the same for any video ffmpeg reads, instead of the show\n"
    "  --gentle-figures    the gentle mode beside ffmpeg's photosensitivity filter, both\n"
    "                      given the show's exact pictures: per scene, the share of pixels\n"
    "                      each changes and its PSNR, then the flashes each leaves (needs\n"
    "                      ffmpeg)\n"
    "  --max-seconds S     stop a show that has not ended by then (default 1200)\n";

// Exits with status 2, so callers never get control back; Preset relies on this and needs no
// return after its loop.
[[noreturn]] void BadUsage(const std::string& why) {
  std::cerr << "demo-render: " << why << "\n" << Usage;
  std::exit(2);
}

// Text that MomentOfShow rejects ends the program instead of yielding a value.
Ticks Seconds(const std::string& text) {
  const std::optional<Ticks> ticks = MomentOfShow(text);
  if (!ticks) BadUsage("not a time in seconds: " + text);
  return *ticks;
}

std::vector<Ticks> SecondsList(const std::string& text) {
  std::vector<Ticks> list;
  std::size_t start = 0;
  // Each piece before a comma is parsed here and the piece after the last comma below; "1,2.5,10"
  // gives three times, and one bad piece ends the program.
  for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1) {
    list.push_back(Seconds(text.substr(start, comma - start)));
  }
  list.push_back(Seconds(text.substr(start)));
  return list;
}

FrameSize Size(const std::string& text) {
  FrameSize size;
  char x = 0, rest = 0;
  // Exactly three fields must be read: "1440x1080" gives three, while "1440x1080p" also fills rest
  // and gives four, so trailing text is refused.
  const bool read =
      std::sscanf(text.c_str(), "%d%c%d%c", &size.width, &x, &size.height, &rest) == 3;
  // From 640x480 up, the video's 4:2:0 colour never has fewer pixels than the screen.
  const auto fits = [](int side, int least) {
    // Each side must be even and at most 8192; 642x480 passes, while 641x480 and 638x480 fail.
    return side >= least && side <= 8192 && side % 2 == 0;
  };
  // %c takes any character, so the separator is checked to be the letter x.
  if (!read || x != 'x' || !fits(size.width, 640) || !fits(size.height, 480)) {
    BadUsage("--size takes WIDTHxHEIGHT, even numbers from 640x480 to 8192x8192: " + text);
  }
  return size;
}

std::string Preset(const std::string& text) {
  for (const char* name : {"ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow",
                           "slower", "veryslow", "placebo"}) {
    if (text == name) return text;
  }
  BadUsage("--preset takes an x264 preset, ultrafast to veryslow: " + text);
}

int Crf(const std::string& text) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // The empty check matters because strtol on "" leaves end on the terminator with value 0, which
  // would otherwise pass; "15abc" fails on *end.
  if (text.empty() || *end != '\0' || value < 0 || value > 51) {
    BadUsage("--crf takes a whole number from 0 to 51: " + text);
  }
  return static_cast<int>(value);
}

int Fps(const std::string& text) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // The 1000 bound is tested on the long before the cast to int, so a large positive number cannot
  // wrap in the narrowing.
  if (text.empty() || *end != '\0' || value > 1000 || !FrameRateFits(static_cast<int>(value))) {
    BadUsage(
        "--fps takes 70, 60, 50, 30, 25, 24 or another rate up to 70 that divides a second "
        "evenly: " +
        text);
  }
  return static_cast<int>(value);
}

void Check(const Options& o) {
  // --png must be given exactly when --at or --every is; --at without --png, or --png with
  // neither, makes the two sides differ.
  if (o.pngDirectory.empty() != (o.at.empty() && !o.every)) {
    BadUsage("--png goes with --at or --every");
  }
  if (!o.at.empty() && o.every) BadUsage("--at and --every do not go together");
  if (o.every && *o.every == 0) BadUsage("--every needs a time above 0");
  // Equal times are refused too, so the span is never empty.
  if (o.span.to <= o.span.from) BadUsage("--to must come after --from");
  // Refused beside --gentle or --video, whatever the order of these options on the line.
  if (o.gentleFigures && (o.gentle || o.Video())) {
    BadUsage(
        "--gentle-figures compares the show with its gentle mode: not with --gentle or --video");
  }
  // Render later dereferences SubtitleFormatOf's result for this path, and this check keeps that
  // result from being empty.
  if (!o.subtitlesPath.empty() && !SubtitleFormatOf(o.subtitlesPath)) {
    BadUsage("--subtitles takes a file ending in .vtt or .srt: " + o.subtitlesPath);
  }
}

}  // namespace

Options ParseOptions(int argc, char** argv) {
  // When help or version is answered, the program exits with 0 before any option is checked.
  if (AnsweredHelpOrVersion(argc, argv, "demo-render", Usage)) std::exit(0);
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Advances i past the value, so a value that starts with -- is never read as an option; a last
    // option with no value is a usage error.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) BadUsage(arg + " needs a value");
      return argv[++i];
    };
    // A repeated option overwrites its earlier value, so the last one on the line counts.
    if (arg == "--data") {
      o.data = value();
      o.dataGiven = true;
    } else if (arg == "--timeline") {
      o.timeline = true;
    } else if (arg == "--esc-at") {
      o.escAt = Seconds(value());
    } else if (arg == "--max-seconds") {
      o.maxTicks = Seconds(value());
    } else if (arg == "--from") {
      o.span.from = Seconds(value());
    } else if (arg == "--to") {
      o.span.to = Seconds(value());
    } else if (arg == "--png") {
      o.pngDirectory = value();
    } else if (arg == "--at") {
      o.at = SecondsList(value());
    } else if (arg == "--every") {
      o.every = Seconds(value());
    } else if (arg == "--frames") {
      o.framesDirectory = value();
    } else if (arg == "--scale") {
      // The value is read once and must be exactly 4:3.
      if (value() != "4:3") BadUsage("--scale takes 4:3");
      o.scaled = true;
    } else if (arg == "--size") {
      o.size = Size(value());
    } else if (arg == "--wav") {
      o.wavPath = value();
    } else if (arg == "--subtitles") {
      o.subtitlesPath = value();
    } else if (arg == "--music-rows") {
      o.musicRowsPath = value();
    } else if (arg == "--video") {
      o.videoPath = value();
    } else if (arg == "--fps") {
      o.fps = Fps(value());
    } else if (arg == "--preset") {
      o.encoding.preset = Preset(value());
    } else if (arg == "--gentle") {
      o.gentle = true;
    } else if (arg == "--flash-report") {
      o.flashReport = true;
    } else if (arg == "--flash-report-of") {
      o.flashReportOf = value();
    } else if (arg == "--gentle-figures") {
      o.gentleFigures = true;
    } else if (arg == "--crf") {
      o.encoding.crf = Crf(value());
    } else {
      BadUsage("unknown option " + arg);
    }
  }
  Check(o);
  return o;
}
