// demo-render: plays the show on the virtual clock, deterministically and faster than
// real time, and writes what is asked for.

#include <signal.h>

#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "tools/render/flash_report.h"
#include "tools/render/options.h"
#include "tools/render/progress.h"
#include "tools/render/render_pass.h"
#include "tools/render/stop_signals.h"
#include "tools/render/temporary_files.h"
#include "tools/render/video/child_process.h"
#include "tools/render/video/video_export.h"

namespace {

// The files asked for, each written under a temporary name and kept only at a success.
struct Outputs {
  OutputFile wav, musicRows, subtitles, video;

  explicit Outputs(const Options& o)
      : wav(o.wavPath),
        musicRows(o.musicRowsPath),
        subtitles(o.subtitlesPath),
        video(o.videoPath) {}
  std::string Error() const {
    for (const OutputFile* file : {&wav, &musicRows, &subtitles, &video}) {
      if (!file->error.empty()) return file->error;
    }
    return {};
  }
  // After the run of the show that writes them.
  void ShowWritten() { wavWritten = musicRowsWritten = subtitlesWritten = true; }
  std::string Named(std::string message) const {
    for (const OutputFile* file : {&wav, &musicRows, &subtitles, &video})
      message = file->Named(message);
    return message;
  }
  std::string Keep() {
    for (auto [file, written] : {std::pair{&wav, wavWritten},
                                 {&musicRows, musicRowsWritten},
                                 {&subtitles, subtitlesWritten},
                                 {&video, videoWritten}}) {
      if (written && !file->Keep()) return file->error;
    }
    return {};
  }
  bool wavWritten = false, musicRowsWritten = false, subtitlesWritten = false, videoWritten = false;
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
  if (result.stopSignal != 0) {
    std::cerr << "demo-render: " << StoppedBy(result.stopSignal) << "\n";
    return StopExitCode(result.stopSignal);
  }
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

bool Failed(const PassResult& result) {
  return result.code != 0 || !result.error.empty() || result.stopSignal != 0;
}

// Nothing is done while an output cannot be written where it is asked for.
std::string OutputPathsProblem(const Options& o) {
  for (const std::string* path : {&o.wavPath, &o.musicRowsPath, &o.subtitlesPath, &o.videoPath}) {
    if (path->empty()) continue;
    if (std::string problem = OutputPathProblem(*path); !problem.empty()) return problem;
  }
  return {};
}

// The run that writes everything else also writes the video's soundtrack and makes the
// plan of frames; the video is encoded after it.
PassResult Video(const Options& options, PassPlan plan, Outputs& outputs, Progress* progress) {
  TemporaryFolder folder;
  if (!folder.error.empty()) return {.error = folder.error};
  VideoJob job{
      .path = outputs.video.Writing(),
      .wavPath = outputs.wav.Wanted() ? outputs.wav.Writing() : folder.Path() + "/soundtrack.wav",
      .folder = folder.Path(),
      .size = options.size,
      .span = options.span,
      .encoding = options.encoding,
      .plan = FramePlan(options.fps)};
  plan.soundtrackPath = job.wavPath;
  plan.framePlan = &job.plan;
  // The video's subtitle track: the captions asked for, or a file of its own.
  if (!outputs.subtitles.Wanted()) {
    plan.subtitlesPath = folder.Path() + "/captions.vtt";
    plan.subtitleFormat = SubtitleFormat::WebVtt;
  }
  plan.scenes = &job.scenes;
  if (progress) progress->Phase("finding the changes", FindingChangesShare);
  PassResult result = RunPass(options, plan);
  outputs.ShowWritten();
  if (Failed(result)) return result;
  if (result.cues > 0) job.subtitlesPath = plan.subtitlesPath;
  const VideoResult video = ExportVideo(
      job,
      [&](const SegmentWork& work) {
        const PassResult encoded = RunPass(options, {.segmentWork = &work});
        return encoded.error.empty() ? encoded.code : 1;
      },
      progress);
  result.code = video.code;
  result.error = video.error;
  outputs.videoWritten = video.error.empty();
  return result;
}

int Render(const Options& options) {
  if ((options.Video() || options.gentleFigures) && ProgramInPath("ffmpeg").empty()) {
    std::cerr << "demo-render: " << (options.Video() ? "--video" : "--gentle-figures")
              << " needs the ffmpeg command (Debian package ffmpeg), which is not in PATH\n";
    return 1;
  }
  if (const std::string problem = OutputPathsProblem(options); !problem.empty()) {
    std::cerr << "demo-render: " << problem << "\n";
    return 1;
  }
  Outputs outputs(options);
  if (const std::string error = outputs.Error(); !error.empty()) {
    std::cerr << "demo-render: " << error << "\n";
    return 1;
  }
  const bool spanEnds = options.span.to != ShowSpan{}.to;
  PassPlan plan{.progressEnd = spanEnds ? options.span.to : 0,
                .timeline = options.timeline,
                .flashReport = options.flashReport,
                .gentleFigures = options.gentleFigures,
                .pictures = !options.pngDirectory.empty() || !options.framesDirectory.empty(),
                .soundtrackPath = outputs.wav.Writing(),
                .musicRowsPath = outputs.musicRows.Writing(),
                .subtitlesPath = outputs.subtitles.Writing()};
  if (outputs.subtitles.Wanted()) plan.subtitleFormat = *SubtitleFormatOf(options.subtitlesPath);
  std::optional<Progress> progress;
  if (Progress::Wanted()) {
    // A run of its own first tells the length of the show for the bar.
    if (!spanEnds) {
      const PassResult result = RunPass(options, {});
      if (Failed(result)) return Report(options, result);
      plan.progressEnd = result.end;
    }
    plan.progress = &progress.emplace();
  }
  if (progress && !options.Video()) progress->Phase("rendering", 1);
  PassResult result;
  if (options.Video()) {
    result = Video(options, plan, outputs, plan.progress);
  } else {
    result = RunPass(options, plan);
    outputs.ShowWritten();
  }
  if (progress && !Failed(result)) progress->Finish();
  progress.reset();
  result.error = outputs.Named(result.error);
  const int code = Report(options, result);
  // A show that ended its own way (with Esc, a music failure, or out of time) has its
  // outputs as far as it went; a failure to write them or a stop keeps none.
  if (!result.error.empty() || result.stopSignal != 0) return code;
  if (const std::string error = outputs.Keep(); !error.empty()) {
    std::cerr << "demo-render: " << error << "\n";
    return 1;
  }
  return code;
}

// A video's flashes, by the same counter as the show's.
int ReportVideo(const Options& options) {
  FlashReport report({});
  std::int64_t frame = 0;
  const std::string error = ReadVideoFrames(
      options.flashReportOf, [&](const std::uint8_t* rgb) { report.Sample(rgb, frame++); });
  if (!error.empty()) {
    std::cerr << "demo-render: " << error << "\n";
    return 1;
  }
  report.Print(std::cout, [](Ticks, Ticks) { return std::string("-"); });
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  signal(SIGPIPE, SIG_IGN);  // a program that stops reading is reported, not fatal
  CatchStopSignals();
  try {
    if (!options.flashReportOf.empty()) return ReportVideo(options);
    return Render(options);
  } catch (const std::exception& e) {
    std::cerr << "demo-render: " << e.what() << "\n";
    return 1;
  }
}
