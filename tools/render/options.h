#pragma once
// What a person asked demo-render for, read from the command line.

#include <optional>
#include <string>
#include <vector>

#include "platform/native/virtual_platform.h"
#include "tools/render/screen_picture.h"
#include "tools/render/show_span.h"

// How x264 encodes the video: its preset (speed against size) and quality (CRF, lower is
// better). The fastest preset: x264's time per frame is what the export waits for, and the
// next one takes two and a half times as long. CRF 15: each change of the screen is encoded
// once, and must look as good as a constant-rate video's repeated frames made it.
struct VideoEncoding {
  std::string preset = "ultrafast";
  int crf = 15;
};

struct Options {
  std::string data = ".";
  bool dataGiven = false;  // else the installed data is looked at too, as the show does
  std::optional<Ticks> escAt;
  Ticks maxTicks = 20 * 60 * TicksPerSecond;
  // The part of the show the outputs cover; the show always runs from its start.
  ShowSpan span;

  bool timeline = false;
  std::string pngDirectory;
  std::vector<Ticks> at;
  std::optional<Ticks> every;
  std::string framesDirectory;
  bool scaled = false;  // pictures scaled like the video instead of 320x200
  FrameSize size{1440, 1080};
  int fps = RefreshRate;  // the video's frames a second
  std::string wavPath;
  std::string musicRowsPath;
  std::string videoPath;
  std::string subtitlesPath;
  VideoEncoding encoding;
  // The gentle mode's picture in every output, and where the picture flashes too often.
  bool gentle = false;
  bool flashReport = false;
  std::string flashReportOf;   // a video to report on instead of the show
  bool gentleFigures = false;  // the gentle mode beside ffmpeg's filter

  bool Video() const { return !videoPath.empty(); }
  bool Audio() const { return !wavPath.empty() || Video(); }
};

// Exits with a message and code 2 on a bad command line; answers --help and --version.
Options ParseOptions(int argc, char** argv);
