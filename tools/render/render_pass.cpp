/*
 * Runs the show once on a virtual machine and feeds each presented stretch of ticks, and each
 * rendered audio block, to the writers the plan asks for. The OnShown callback passes each stretch
 * through Writers::Shown. It then ends the run through ExitProgram when the span is passed, a
 * writer fails or a stop signal came. After RunShow returns, RunPass reads the machine's state,
 * finishes every writer, and prints or fills what the plan asked for.
 */
#include "tools/render/render_pass.h"

#include <iostream>
#include <optional>

#include "gfx/captions.h"
#include "platform/music_kit.h"
#include "platform/program_exit.h"
#include "platform/row_table_song.h"
#include "show/show.h"
#include "tools/render/flash_report.h"
#include "tools/render/gentle_figures.h"
#include "tools/render/gentle_screen.h"
#include "tools/render/music_rows.h"
#include "tools/render/progress.h"
#include "tools/render/screenshots.h"
#include "tools/render/soundtrack.h"
#include "tools/render/stop_signals.h"
#include "tools/render/timeline.h"

namespace {

// Every writer of a pass, made only when the pass asks for it.
struct Writers {
  std::optional<Timeline> timeline;
  std::optional<ScaledScreen> scaledPictures;
  std::optional<Screenshots> screenshots;
  std::optional<FrameDump> frames;
  std::optional<Soundtrack> soundtrack;
  std::optional<MusicRows> musicRows;
  std::optional<VideoGrid> grid;
  std::optional<std::uint64_t> songStart;  // the show's audio frame where the song is first heard
  std::optional<SegmentEncoder> encoder;
  std::optional<CaptionCues> captions;
  std::optional<std::uint64_t> captionsSeen;  // the version of the display last told
  std::string captionsError;
  std::optional<FlashReport> flashes;
  std::optional<GentleScreen> gentle;
  std::optional<GentleFigures> figures;
  DisplayWatch watch;

  Writers(const Options& o, const PassPlan& plan, VirtualPlatform& machine) {
    // The timeline is made for the scenes and both reports as well, since RunPass reads from it
    // after the run.
    if (plan.timeline || plan.scenes || plan.flashReport || plan.gentleFigures) {
      timeline.emplace(machine);
    }
    if (plan.flashReport) flashes.emplace(o.span);
    if (plan.gentleFigures) figures.emplace(o.span);
    if (o.gentle) gentle.emplace();
    if (plan.pictures && o.scaled) scaledPictures.emplace(o.size);
    ScaledScreen* scaled = scaledPictures ? &*scaledPictures : nullptr;
    if (plan.pictures && !o.pngDirectory.empty()) {
      screenshots.emplace(o.pngDirectory, o.at, o.every, o.span, scaled);
    }
    if (plan.pictures && !o.framesDirectory.empty()) {
      frames.emplace(o.framesDirectory, o.span, scaled);
    }
    if (!plan.soundtrackPath.empty()) soundtrack.emplace(plan.soundtrackPath, o.span);
    // Music rows are also kept for a frame plan, whose rows they fill after the run, and for the
    // printed timeline.
    if (!plan.musicRowsPath.empty() || plan.framePlan || plan.timeline) {
      musicRows.emplace(plan.musicRowsPath);
    }
    if (plan.framePlan) grid.emplace(o.span, plan.framePlan->Fps());
    if (plan.segmentWork) encoder.emplace(*plan.segmentWork);
    if (!plan.subtitlesPath.empty()) captions.emplace();
  }

  void Shown(const Options& o, const VirtualPlatform& machine, const PassPlan& plan, Ticks from,
             Ticks to) {
    // The display is compared only when some writer looks at pictures or captions; the soundtrack
    // and the progress bar are told in any case.
    if (screenshots || frames || grid || encoder || captions || flashes || figures) {
      const ShownScreen shown = watch.Look(machine);
      if (figures) figures->Shown(shown, from, to);
      // The captions read the show's own picture, not the filtered one.
      if (captions && shown.version != std::exchange(captionsSeen, shown.version)) {
        captions->Shown(ShownCaption(shown.dac), from);
      }
      if (gentle) {
        gentle->Shown(shown, from, to, [&](const ShownScreen& filtered, Ticks a, Ticks b) {
          Picture(plan, filtered, a, b);
        });
      } else {
        Picture(plan, shown, from, to);
      }
    }
    if (soundtrack) soundtrack->Reached(to);
    // The check keeps the denominator above zero: with span.from 0, progressEnd 1000 and `to` at
    // 250, the phase is a quarter done.
    if (plan.progress && plan.progressEnd > o.span.from) {
      plan.progress->Reached(static_cast<double>(to - o.span.from) /
                             static_cast<double>(plan.progressEnd - o.span.from));
    }
  }

  void Picture(const PassPlan& plan, const ShownScreen& shown, Ticks from, Ticks to) {
    if (screenshots) screenshots->Shown(shown, from, to);
    if (frames) frames->Shown(shown, from, to);
    if (grid)
      grid->Shown(shown, to, [&](std::int64_t, bool changed) { plan.framePlan->Add(changed); });
    if (encoder) encoder->Shown(shown, to);
    if (flashes) flashes->Shown(shown, from, to);
  }

  // The place of the song heard at this tick.
  MusicStamp PlaceAt(Ticks at) const {
    // Audio frames count from the show's start. songStart, set by the first audio block, turns
    // them into the song's own frames; before it, nothing is placed.
    const auto frame = static_cast<std::uint64_t>(at / TicksPerAudioFrame);
    if (!songStart || frame < *songStart) return {};
    return musicRows->PlaceAt(frame - *songStart);
  }

  std::string Error() const {
    // The first non-empty message wins, in the order listed, and the figures are asked last.
    for (const std::string* e :
         {screenshots ? &screenshots->error : nullptr, frames ? &frames->error : nullptr,
          soundtrack ? &soundtrack->Error() : nullptr, musicRows ? &musicRows->error : nullptr,
          &captionsError}) {
      if (e != nullptr && !e->empty()) return *e;
    }
    return figures ? figures->Error() : std::string();
  }

  std::string Finish(const Options& o, const PassPlan& plan, Ticks end, int& cueCount) {
    if (captions) {
      const std::vector<Cue> cues = captions->Finish(end);
      // The count covers only the cues inside the span, while all cues go to WriteSubtitles along
      // with the span.
      cueCount = static_cast<int>(CuesOfSpan(cues, o.span).size());
      captionsError = WriteSubtitles(plan.subtitlesPath, cues, o.span, plan.subtitleFormat);
    }
    if (soundtrack) soundtrack->Finish(end);
    if (musicRows) musicRows->Finish();
    if (encoder) encoder->Finish();
    if (figures) figures->Finish();
    if (screenshots) {
      for (Ticks missed : screenshots->Missed()) {
        std::cerr << "demo-render: no picture at " << static_cast<double>(missed) / TicksPerSecond
                  << " s: the show did not show it within the part rendered\n";
      }
    }
    return Error();
  }
};

}  // namespace

PassResult RunPass(const Options& options, const PassPlan& plan) {
  VirtualOptions machineOptions{.dataDirectory = options.data,
                                .dataBesideProgram = !options.dataGiven,
                                .escAt = options.escAt,
                                .maxTicks = options.maxTicks};
  if (plan.segmentWork) {
    // An encoding process plays the song from the plan's rows, and the loader ignores the loaded
    // song data.
    machineOptions.songLoader =
        [&rows = plan.segmentWork->plan.rows](const std::vector<std::uint8_t>&) {
          return std::make_unique<RowTableSong>(rows);
        };
  }
  VirtualPlatform machine(machineOptions);
  Writers writers(options, plan, machine);
  if (writers.soundtrack || writers.musicRows) {
    machine.OnAudio([&](const std::int16_t* stereo, std::size_t frames) {
      if (writers.musicRows) writers.musicRows->Rendered(machine.Music());
      // The song's start on the show's audio clock is the current audio frame less the song frames
      // heard so far. Only the first value is kept for PlaceAt, while the soundtrack gets each.
      const std::uint64_t songStart =
          static_cast<std::uint64_t>(machine.Now() / TicksPerAudioFrame) -
          machine.Music().HeardFrame();
      if (!writers.songStart) writers.songStart = songStart;
      if (writers.soundtrack) writers.soundtrack->Rendered(songStart, stereo, frames);
    });
  }
  std::optional<Ticks> stoppedAt;
  machine.OnShown([&](Ticks from, Ticks to) {
    writers.Shown(options, machine, plan, from, to);
    // Stopped once the clock has passed the span, the music has played all of it, or
    // when an encoding process has no segment left.
    if (from >= options.span.to || (writers.encoder && writers.encoder->Finished())) {
      // Both ways of passing the span stamp the end at span.to, not at the stretch's end, so the
      // outputs end exactly with the span.
      stoppedAt = options.span.to;
      ExitProgram(0);
    }
    if (!writers.Error().empty()) {
      stoppedAt = to;
      // ExitProgram gets the pass's code: 0 at the span's end, 1 on a writer's error, and the
      // signal's own code on a stop.
      ExitProgram(1);
    }
    if (StopSignal() != 0) {
      stoppedAt = to;
      ExitProgram(StopExitCode(StopSignal()));
    }
  });

  // The machine is set only while RunShow runs, and cleared before the writers finish.
  SetMachine(&machine);
  PassResult result{.code = RunShow()};
  SetMachine(nullptr);

  // Without a stop from the callback, as when the show ends by itself, the outputs end at the
  // machine's clock.
  result.end = stoppedAt.value_or(machine.Now());
  result.outOfTime = machine.OutOfTime();
  result.stopSignal = StopSignal();
  result.console = machine.PipedConsole();
  if (writers.timeline) writers.timeline->Stopped(result.end, writers.PlaceAt(result.end));
  result.error = writers.Finish(options, plan, result.end, result.cues);
  // These reads rely on the writers made for the same flags: a frame plan made music rows, and the
  // scenes and reports made the timeline.
  if (plan.framePlan) plan.framePlan->rows = writers.musicRows->Changes();
  if (plan.scenes) *plan.scenes = writers.timeline->InSpan(options.span);
  if (plan.timeline) writers.timeline->Print(options.span);
  if (plan.flashReport) {
    writers.flashes->Print(
        std::cout, [&](Ticks from, Ticks to) { return writers.timeline->ScenesBetween(from, to); });
  }
  if (plan.gentleFigures && result.error.empty()) {
    writers.figures->Print(std::cout, *writers.timeline);
  }
  return result;
}
