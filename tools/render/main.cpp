// demo-render: plays the show on the virtual clock, deterministically and faster than
// real time, and writes what is asked for.

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "tools/render/options.h"
#include "tools/render/progress.h"
#include "tools/render/render_pass.h"
#include "tools/render/video/child_process.h"
#include "tools/render/video/video_export.h"

namespace {

// A WAV for the video's soundtrack when the person did not ask for one.
class TemporaryWav {
 public:
  TemporaryWav() {
    std::string name = (std::filesystem::temp_directory_path() / "demo-render-XXXXXX.wav");
    const int fd = mkstemps(name.data(), 4);
    if (fd >= 0) {
      close(fd);
      path_ = name;
    }
  }
  ~TemporaryWav() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The show's own lines as the show prints them into a pipe, then what went wrong; the
// exit code.
int Report(const Options& options, const PassResult& result) {
  std::ostream& console = options.timeline ? std::cerr : std::cout;
  console << result.console;
  // Beside the timeline the lines are messages, each ended.
  if (options.timeline && !result.console.empty() && result.console.back() != '\n') {
    console << '\n';
  }
  console.flush();
  if (result.outOfTime) {
    std::cerr << "demo-render: the show had not ended after " << options.maxTicks / TicksPerSecond
              << " s of its clock (--max-seconds)\n";
  }
  if (!result.error.empty()) {
    std::cerr << "demo-render: " << result.error << "\n";
    return result.code == 0 ? 1 : result.code;
  }
  return result.code;
}

// The run that writes everything else also writes the video's soundtrack and finds the
// frames that change the screen; the video is encoded after it.
int Video(const Options& options, PassPlan plan) {
  std::optional<TemporaryWav> temporary;
  const std::string wavPath =
      options.wavPath.empty() ? temporary.emplace().Path() : options.wavPath;
  if (wavPath.empty()) {
    std::cerr << "demo-render: cannot make a temporary file for the soundtrack\n";
    return 1;
  }
  VideoJob job{.path = options.videoPath,
               .wavPath = wavPath,
               .size = options.size,
               .span = options.span,
               .encoding = options.encoding};
  plan.label = "soundtrack";
  plan.soundtrackPath = wavPath;
  plan.videoChanges = &job.changes;
  PassResult result = RunPass(options, plan);
  if (result.code != 0 || !result.error.empty()) return Report(options, result);
  result.error = ExportVideo(job, [&](const SegmentWork& work) {
    const PassResult encoded = RunPass(options, {.segmentWork = &work});
    return encoded.error.empty() ? encoded.code : 1;
  });
  return Report(options, result);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  signal(SIGPIPE, SIG_IGN);  // a program that stops reading is reported, not fatal
  if (options.Video() && !ProgramInPath("ffmpeg")) {
    std::cerr << "demo-render: --video needs the ffmpeg command (Debian package ffmpeg), "
                 "which is not in PATH\n";
    return 1;
  }
  const bool spanEnds = options.span.to != ShowSpan{}.to;
  PassPlan plan{.label = "render",
                .progressTotal = spanEnds ? options.span.to : 0,
                .timeline = options.timeline,
                .pictures = !options.pngDirectory.empty() || !options.framesDirectory.empty(),
                .soundtrackPath = options.wavPath,
                .musicRowsPath = options.musicRowsPath};

  if (options.Video()) return Video(options, plan);
  // A run of its own first tells the length of the show for the progress bar.
  if (Progress::Wanted() && !spanEnds) {
    const PassResult result = RunPass(options, {.label = "length"});
    if (result.code != 0 || !result.error.empty()) return Report(options, result);
    plan.progressTotal = result.end;
  }
  return Report(options, RunPass(options, plan));
}
