/*
 * Tests demo-render's subtitle output against the captions the show itself displays. Render runs
 * the program through std::system in the data directory, and ReadByFfmpeg turns any subtitle file
 * or stream into read.srt, which ParseSubRip parses. ShowsCues runs the show in the test machine
 * and collects a caption from each shown frame. It then clips the cues to a span and counts
 * milliseconds from that span's start. Probe reads the metadata of video.mp4's subtitle stream.
 * Tests that need ffmpeg skip when ffmpeg or ffprobe is missing.
 */
#include "tools/render/subtitles.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/captions.h"
#include "gfx/text.h"
#include "show/show.h"
#include "tests/support/show_data_machine.h"

namespace {

// Times are milliseconds; a multi-line cue's lines are joined with "\n".
struct ReadCue {
  long startMs, endMs;
  std::string text;
  bool operator==(const ReadCue&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ReadCue& cue) {
  return out << cue.startMs << "-" << cue.endMs << " '" << cue.text << "'";
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// std::system returns a wait status; a child that did not exit normally, such as one killed by a
// signal, maps to -1.
int ExitCode(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Both tools must run, since reading uses ffmpeg and probing uses ffprobe.
bool HaveFfmpeg() {
  return ExitCode(std::system("ffmpeg -version > /dev/null 2>&1")) == 0 &&
         ExitCode(std::system("ffprobe -version > /dev/null 2>&1")) == 0;
}

// Parses "H:M:S,ms", so "00:01:02,345" gives ((0·60+1)·60+2)·1000+345 = 62345; a time missing any
// field gives -1.
long Milliseconds(const std::string& time) {
  int h = 0, m = 0, s = 0, ms = 0;
  if (std::sscanf(time.c_str(), "%d:%d:%d,%d", &h, &m, &s, &ms) != 4) return -1;
  return ((h * 60L + m) * 60 + s) * 1000 + ms;
}

// SubRip as ffmpeg writes it: a number, "start --> end", the lines, a blank line; a line may
// end in CR LF.
std::vector<ReadCue> ParseSubRip(std::string text) {
  // Dropping every CR makes CR LF line endings read like LF.
  std::erase(text, '\r');
  std::vector<ReadCue> cues;
  std::istringstream in(text);
  for (std::string number; std::getline(in, number);) {
    // Skips the blank lines between cues.
    if (number.empty()) continue;
    std::string times, line;
    std::getline(in, times);
    const std::size_t arrow = times.find(" --> ");
    // A malformed time line stops parsing rather than misreading the lines that follow.
    if (arrow == std::string::npos) {
      ADD_FAILURE() << "not a cue's times: " << times;
      break;
    }
    // arrow + 5 skips the five characters of " --> ".
    ReadCue cue{Milliseconds(times.substr(0, arrow)), Milliseconds(times.substr(arrow + 5)), ""};
    // Text lines run until a blank line or the end of the input.
    while (std::getline(in, line) && !line.empty()) {
      cue.text += (cue.text.empty() ? "" : "\n") + line;
    }
    cues.push_back(cue);
  }
  return cues;
}

long RoundedMs(Ticks ticks) {
  // Adding half a second's ticks before dividing rounds to the nearest millisecond, with halves
  // rounding up.
  return static_cast<long>((ticks * 1000 + TicksPerSecond / 2) / TicksPerSecond);
}

// demo-render's subtitles against the show's captions, through ffmpeg's readers.
class SubtitlesTest : public ShowDataMachine {
 protected:
  // Returns demo-render's exit code; its stdout and stderr go to stdout.txt and stderr.txt in the
  // data directory, where the tests read them.
  int Render(const std::string& arguments) const {
    const std::string command = "cd " + dataDirectory().string() + " && " + DEMO_RENDER_PROGRAM +
                                " --data " + SHOW_DATA_DIR + " " + arguments +
                                " > stdout.txt 2> stderr.txt";
    return ExitCode(std::system(command.c_str()));
  }
  // A subtitle file or stream as ffmpeg reads it, in SubRip.
  std::vector<ReadCue> ReadByFfmpeg(const std::string& input, const std::string& map = "") const {
    // map selects a stream, for example "-map 0:s:0"; -y overwrites the read.srt left by the
    // previous call.
    const std::string command = "cd " + dataDirectory().string() + " && ffmpeg -v error -y -i " +
                                input + " " + map + " -f srt read.srt";
    EXPECT_EQ(ExitCode(std::system(command.c_str())), 0) << command;
    return ParseSubRip(ReadFile(dataDirectory() / "read.srt"));
  }
  // The captions the show shows in this machine, cut to the span and counted from its start.
  std::vector<ReadCue> ShowsCues(Ticks from, Ticks to) {
    Install();
    CaptionCues cues;
    // A frame yields a caption only while Screen is set; the caption is read from the DAC
    // contents.
    machine().OnShown([&](Ticks at, Ticks) {
      if (Screen != nullptr) cues.Shown(ShownCaption(machine().Dac().data()), at);
    });
    EXPECT_EQ(RunShow(), 0);
    std::vector<ReadCue> cut;
    // Finish closes any cue still open at the machine's current time.
    for (const Cue& cue : cues.Finish(machine().Now())) {
      // Each cue is clipped to [from, to] and dropped if nothing is left, so a cue running at
      // `from` starts at 0.
      const Ticks start = std::max(cue.start, from), end = std::min(cue.end, to);
      if (end > start) cut.push_back({RoundedMs(start - from), RoundedMs(end - from), cue.text});
    }
    return cut;
  }
  std::string Probe(const std::string& entries) const {
    const std::string command = "cd " + dataDirectory().string() +
                                " && ffprobe -v error -select_streams s -show_entries " + entries +
                                " -of default=noprint_wrappers=1 video.mp4 > probe.txt";
    EXPECT_EQ(ExitCode(std::system(command.c_str())), 0) << command;
    return ReadFile(dataDirectory() / "probe.txt");
  }
};

TEST_F(SubtitlesTest, WebVttAndSubRipHoldTheShowsCuesOfTheWholeShowOrOfAPart) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  constexpr Ticks From = 3 * TicksPerSecond, To = 80 * TicksPerSecond;
  // The largest Ticks value leaves the end of the show unclipped.
  const std::vector<ReadCue> whole = ShowsCues(0, std::numeric_limits<Ticks>::max());
  const std::vector<ReadCue> part = ShowsCues(From, To);
  ASSERT_GT(whole.size(), part.size());
  EXPECT_EQ(part.front().startMs, 0) << "a cue under way at --from starts there";
  EXPECT_EQ(part.back().endMs, RoundedMs(To - From)) << "and one under way at --to ends there";

  ASSERT_EQ(Render("--subtitles show.vtt"), 0) << ReadFile(dataDirectory() / "stderr.txt");
  EXPECT_EQ(ReadByFfmpeg("show.vtt"), whole);
  // The 3 s and 80 s spans match From and To above, so the file must equal `part`.
  ASSERT_EQ(Render("--subtitles show.srt --from 3 --to 80"), 0);
  EXPECT_EQ(ReadByFfmpeg("show.srt"), part);
  // WebVTT files must open with the header line and a blank line.
  EXPECT_EQ(ReadFile(dataDirectory() / "show.vtt").substr(0, 8), "WEBVTT\n\n");
}

TEST_F(SubtitlesTest, VideoCarriesTheCuesAsAnEnglishTrackAViewerTurnsOn) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  ASSERT_EQ(Render("--video video.mp4 --subtitles part.vtt --from 3 --to 12 --size 640x480"), 0)
      << ReadFile(dataDirectory() / "stderr.txt");
  // With noprint_wrappers the output is one key=value line per property, so plain substring
  // searches work.
  const std::string stream = Probe("stream=codec_name:stream_tags:stream_disposition");
  for (const char* property :
       {"codec_name=mov_text", "TAG:language=eng", "TAG:handler_name=English",
        "DISPOSITION:default=0", "DISPOSITION:forced=0"}) {
    EXPECT_NE(stream.find(property), std::string::npos) << property << " in\n" << stream;
  }
  const std::vector<ReadCue> carried = ReadByFfmpeg("video.mp4", "-map 0:s:0");
  ASSERT_FALSE(carried.empty());
  // The track muxed into the video must read back the same as the standalone file written in the
  // same run.
  EXPECT_EQ(carried, ReadByFfmpeg("part.vtt"));
  EXPECT_EQ(carried.front().text, "presents");
}

TEST_F(SubtitlesTest, AskingWrongWritesNothing) {
  // An unknown extension is expected to exit with 2; a missing directory exits with 1 and names it
  // on stderr.
  EXPECT_EQ(Render("--subtitles show.txt"), 2);
  EXPECT_EQ(Render("--subtitles missing/show.vtt"), 1);
  EXPECT_NE(ReadFile(dataDirectory() / "stderr.txt").find("missing"), std::string::npos);
  // Esc ends the show its own way: its cues as far as it went.
  EXPECT_EQ(Render("--subtitles show.srt --esc-at 5"), 0);
  const std::vector<ReadCue> cues = ParseSubRip(ReadFile(dataDirectory() / "show.srt"));
  ASSERT_FALSE(cues.empty());
  // 5100 ms gives the last cue 100 ms past the Esc at 5 s.
  EXPECT_LE(cues.back().endMs, 5100);
  // No temporary ".partial-" file may remain after any of these runs.
  for (const auto& entry : std::filesystem::directory_iterator(dataDirectory())) {
    EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos);
  }
}

}  // namespace
