#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/music_kit.h"
#include "platform/row_table_song.h"
#include "show/show.h"
#include "tests/support/render_fixture.h"
#include "tests/support/test_songs.h"
#include "tools/png/png_io.h"
#include "tools/render/video/frame_plan.h"
#include "tools/render/video/video_export.h"

namespace {

using namespace render_test;

TEST_F(RenderTest, TwoRunsWriteTheSameFramesAndSoundtrack) {
  const SceneTime roto = Scene("PlayRotozoomer");
  const double from = roto.start - 1.5, to = roto.start + 1.5;
  const std::string span = " --from " + Seconds(from) + " --to " + Seconds(to);
  ASSERT_EQ(Run("--wav one.wav --frames one" + span).code, 0);
  ASSERT_EQ(Run("--wav two.wav --frames two" + span).code, 0);

  EXPECT_EQ(ReadFile(PathOf("one.wav")), ReadFile(PathOf("two.wav")));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(PathOf("one"))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  ASSERT_GT(names.size(), 3 * 20u) << "the rotozoomer draws 20 frames a second";
  png_io::IndexedImage previous;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const double at = std::stod(name.substr(1));
    EXPECT_GE(at, from - 0.0005);
    EXPECT_LT(at, to);
    EXPECT_EQ(ReadFile(PathOf("one") / name), ReadFile(PathOf("two") / name));
    png_io::IndexedImage image;
    ASSERT_EQ(png_io::ReadIndexed((PathOf("one") / name).string(), image), "");
    EXPECT_TRUE(image.pixels != previous.pixels || image.palette != previous.palette)
        << "every frame written is a change";
    previous = image;
  }
}

TEST_F(RenderTest, SoundtrackIsWhatTheMusicKitRenderedOnTheShowsClock) {
  struct Case {
    const char* arguments;
    double from;
    VirtualOptions show;
  };
  // The whole show; a part of it; a show left with Esc, whose music plays until then.
  const Case cases[] = {{"", 0, {}},
                        {"--from 10 --to 12.5", 10, {}},
                        {"--esc-at 50", 0, {.escAt = 50 * TicksPerSecond}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome =
        Run(std::string("--timeline --wav track.wav --music-rows rows.txt ") + c.arguments);
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    const std::vector<SceneTime> scenes = Scenes(outcome.out);
    ASSERT_FALSE(scenes.empty());
    // Each scene ends where the next begins, at the same place of the song; the last where
    // the show stopped, at the song's place then (it is heard from the show's start; the
    // times are to the millisecond).
    for (std::size_t i = 0; i + 1 < scenes.size(); ++i) {
      SCOPED_TRACE(scenes[i].name);
      EXPECT_EQ(scenes[i].end, scenes[i + 1].start);
      EXPECT_EQ(scenes[i].endPosition, scenes[i + 1].position);
      EXPECT_EQ(scenes[i].endRow, scenes[i + 1].row);
    }
    const std::vector<MusicStamp> rows = ParseRowTable(ReadFile(PathOf("rows.txt")));
    ASSERT_FALSE(rows.empty());
    const auto heardAtEnd = std::llround((scenes.back().end + 0.0005) * MixRate);
    const auto place = std::find_if(rows.rbegin(), rows.rend(), [&](const MusicStamp& s) {
      return static_cast<long long>(s.frame) <= heardAtEnd;
    });
    EXPECT_EQ(scenes.back().endPosition, place->order);
    EXPECT_EQ(scenes.back().endRow, place->row);
    const std::vector<std::int16_t> track = WavSamples("track.wav");
    const double seconds = static_cast<double>(track.size() / 2) / MixRate;
    EXPECT_NEAR(seconds, scenes.back().end - c.from, 0.001);
    const std::vector<std::int16_t> kit = KitRendering(c.show);
    const auto first = static_cast<std::size_t>(std::llround(c.from * MixRate)) * 2;
    ASSERT_LE(first + track.size(), kit.size()) << "the music plays until the show stops";
    EXPECT_TRUE(std::equal(track.begin(), track.end(), kit.begin() + first));
  }
}

// The mirror morph fades out in steps of 5 ms, the screen stays black, and the rotozoomer
// begins to turn at 70 frames a second. The video has a frame every 1/70 s, so that
// seeking to any of those moments finds what was on the screen then, in a still as well.
// The span begins on a refresh, so each of the rotozoomer's changes lands exactly on the
// time of a frame, which shows it.
TEST_F(RenderTest, VideoShowsTheFrameOfEachMomentWithItsSoundInSync) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  const SceneTime roto = Scene("PlayRotozoomer");
  const double from = std::round((roto.start - 0.2) * 70) / 70, to = from + 147 / 70.0;
  const std::vector<int> moments = {2, 9, 14, 60, 123, 124, 125, 140};  // 1/70 s after `from`
  std::string at;
  for (int k : moments) {
    for (int step : {-1, 0, 1}) {
      if (!at.empty()) at += ',';
      at += Seconds(from + (k + step) / 70.0, 6);
    }
  }
  const std::string span = " --from " + Seconds(from, 6) + " --to " + Seconds(to, 6);
  const Outcome outcome = Run("--video video.mp4 --wav sound.wav" + span);
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  ASSERT_EQ(Run("--png pictures --scale 4:3 --at " + at + span).code, 0);

  const double length = to - from;
  EXPECT_NEAR(std::stod(Probe("v:0", "duration")), length, 1.0 / 70);
  EXPECT_NEAR(std::stod(Probe("a:0", "duration")), length, 1.0 / 70);
  EXPECT_EQ(Probe("v:0", "width") + "x" + Probe("v:0", "height"), "1440x1080");
  EXPECT_EQ(Probe("v:0", "r_frame_rate"), "70/1");
  EXPECT_EQ(Probe("v:0", "color_primaries"), "bt709");
  EXPECT_EQ(Probe("v:0", "avg_frame_rate"), "70/1");
  const std::string file = ReadFile(PathOf("video.mp4"));
  EXPECT_LT(file.find("moov"), file.find("mdat")) << "the index first, for playing while loading";
  const std::vector<long> times = FrameTimes();
  const long perFrame = std::stol(Probe("v:0", "time_base").substr(2)) / 70;
  ASSERT_EQ(times.size(), std::lround(length * 70));
  for (std::size_t i = 0; i < times.size(); ++i) {
    EXPECT_EQ(times[i], static_cast<long>(i) * perFrame) << "frame " << i;
  }

  for (int k : moments) {
    SCOPED_TRACE(k);
    const std::vector<std::uint8_t> frame = DecodedRgb("video.mp4", k / 70.0);
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int step : {-1, 0, 1}) {
      pictures.push_back(DecodedRgb("pictures/" + PictureName(from + (k + step) / 70.0), 0));
    }
    const double right = Psnr(frame, pictures[1]);
    EXPECT_GT(right, 30);
    for (int n : {0, 2}) {
      if (Psnr(pictures[n], pictures[1]) < 60) {
        EXPECT_GT(right, Psnr(frame, pictures[n]) + 1) << "closer to its neighbour " << n;
      }
    }
  }
  EXPECT_EQ(SoundOffset("video.mp4", "sound.wav"), 0) << "audio frames late (or early)";
}

// Raw frames of 8-bit red, green and blue, one after another, from an ffmpeg command.
class RgbFrames {
 public:
  RgbFrames(const std::string& command, std::size_t bytes)
      : pipe_(popen(command.c_str(), "r")), frame_(bytes) {}
  ~RgbFrames() {
    if (pipe_ != nullptr) pclose(pipe_);
  }
  RgbFrames(const RgbFrames&) = delete;
  RgbFrames& operator=(const RgbFrames&) = delete;
  // The next frame; false at the end.
  bool Next() {
    return pipe_ != nullptr && std::fread(frame_.data(), 1, frame_.size(), pipe_) == frame_.size();
  }
  const std::vector<std::uint8_t>& Frame() const { return frame_; }

 private:
  FILE* pipe_;
  std::vector<std::uint8_t> frame_;
};

// A span long enough for several segments, handed between the encoding processes and
// joined at key frames inside the file: the fades of the truth cards, the still at the
// start of the mirror morph (longer than the key-frame interval, a key frame inside it),
// then the morph; with a preset that weights its predictions, at a small size. Every frame
// of the video is the picture on the screen at its moment, and the key frames are where
// the grid puts them.
TEST_F(RenderTest, VideoAcrossSegmentsShowsEveryFrameWithKeyFramesOnTheGrid) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  constexpr long First = 21 * 70, Last = 36 * 70;  // refreshes of the show
  constexpr std::int64_t Key = KeyFrameInterval(RefreshRate);
  constexpr int Width = 640, Height = 480;
  const std::string span = " --from " + Seconds(First / 70.0, 6) + " --to " +
                           Seconds(Last / 70.0, 6) + " --size 640x480";
  const Outcome outcome = Run("--video video.mp4 --preset medium" + span);
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  ASSERT_EQ(Run("--frames frames --scale 4:3" + span).code, 0);

  // Each change of the screen, as the grid frame that first shows it.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(PathOf("frames"))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::vector<std::int64_t> shownFrom;
  for (const std::string& name : names) {
    const Ticks at = std::llround(std::stod(name.substr(1)) * TicksPerSecond);
    shownFrom.push_back((at - First * TicksPerRetrace + TicksPerRetrace - 1) / TicksPerRetrace);
  }
  ASSERT_GT(names.size(), 100u);
  ASSERT_EQ(shownFrom.front(), 0);
  std::vector<std::int64_t> changed(shownFrom.begin(), shownFrom.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  const auto processes = static_cast<int>(EncodingProcesses());
  ASSERT_GE(PlanSegments(FramePlan(changed, Last - First), processes).size(), 3u);
  const auto still = std::adjacent_find(changed.begin(), changed.end(), [](auto a, auto b) {
    return b - a > Key + 1 && (b - 1) / Key > a / Key;
  });
  ASSERT_NE(still, changed.end()) << "a still with a key frame inside";

  const std::string probe = "cd " + dataDirectory().string() +
                            " && ffprobe -v error -select_streams v:0 -show_entries packet=flags "
                            "-of csv=p=0 video.mp4 > flags.txt";
  ASSERT_EQ(ExitCode(std::system(probe.c_str())), 0);
  std::istringstream flags(ReadFile(PathOf("flags.txt")));
  std::vector<std::int64_t> keys;
  std::int64_t packets = 0;
  for (std::string line; std::getline(flags, line); ++packets) {
    if (!line.empty() && line[0] == 'K') keys.push_back(packets);
  }
  EXPECT_EQ(packets, Last - First);
  std::vector<std::int64_t> grid;
  for (std::int64_t f = 0; f < Last - First; f += Key) grid.push_back(f);
  EXPECT_EQ(keys, grid);

  const std::size_t bytes = std::size_t{Width} * Height * 3;
  const std::string cd = "cd " + dataDirectory().string() + " && ffmpeg -v error ";
  RgbFrames video(cd + "-i video.mp4 -f rawvideo -pix_fmt rgb24 -", bytes);
  RgbFrames pictures(cd + "-pattern_type glob -i 'frames/*.png' -f rawvideo -pix_fmt rgb24 -",
                     bytes);
  std::vector<std::uint8_t> shown, previous;  // the pictures of this frame's moment and the last
  std::size_t next = 0;                       // the next change
  std::int64_t frame = 0;
  for (; video.Next(); ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    previous = shown;
    bool changes = false;
    for (; next < shownFrom.size() && shownFrom[next] <= frame; ++next, changes = true) {
      ASSERT_TRUE(pictures.Next());
      shown = pictures.Frame();
    }
    const double right = Psnr(video.Frame(), shown);
    EXPECT_GT(right, 30);
    // Where the change is larger than the encoding's loss, it is seen at once.
    if (changes && !previous.empty() && Psnr(previous, shown) < right - 3) {
      EXPECT_GT(right, Psnr(video.Frame(), previous) + 1) << "closer to the picture before";
    }
  }
  EXPECT_EQ(frame, Last - First);
}

// At 60 frames a second, across the end of the mirror morph's fade, the black still after
// it and the rotozoomer, which changes at every refresh: every frame of the video is the
// picture on the screen at its moment. The chapters are the timeline's scenes, each from
// the first frame at or after its start; the file carries the show's title, its maker, and
// the language of its sound (music: none).
TEST_F(RenderTest, VideoAtSixtyFramesShowsEachMomentWithChaptersAndTitles) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  constexpr int Fps = 60, Frames = 150, Width = 640, Height = 480;
  const SceneTime roto = Scene("PlayRotozoomer");
  const double from = std::floor(roto.start) - 1, to = from + static_cast<double>(Frames) / Fps;
  const std::string span =
      " --from " + Seconds(from, 6) + " --to " + Seconds(to, 6) + " --size 640x480";
  const Outcome outcome = Run("--timeline --video video.mp4 --fps 60" + span);
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  std::string at;
  for (int k = 0; k < Frames; ++k) {
    if (k > 0) at += ',';
    at += Seconds(from + static_cast<double>(k) / Fps, 6);
  }
  ASSERT_EQ(Run("--png pictures --scale 4:3 --at " + at + span).code, 0);

  EXPECT_EQ(Probe("v:0", "r_frame_rate"), "60/1");
  EXPECT_NEAR(std::stod(Probe("v:0", "duration")), to - from, 1.0 / Fps);
  EXPECT_NEAR(std::stod(Probe("a:0", "duration")), to - from, 1.0 / Fps);
  EXPECT_EQ(Probe("a:0", "stream_tags=language"), "zxx");
  EXPECT_EQ(ProbeFormat("format_tags=title"), DEMO_TITLE);
  EXPECT_EQ(ProbeFormat("format_tags=comment"), "made with demo-render " DEMO_VERSION);

  const std::size_t bytes = std::size_t{Width} * Height * 3;
  const std::string cd = "cd " + dataDirectory().string() + " && ffmpeg -v error ";
  RgbFrames video(cd + "-i video.mp4 -f rawvideo -pix_fmt rgb24 -", bytes);
  RgbFrames pictures(cd + "-pattern_type glob -i 'pictures/*.png' -f rawvideo -pix_fmt rgb24 -",
                     bytes);
  std::vector<std::vector<std::uint8_t>> shown;
  while (pictures.Next()) shown.push_back(pictures.Frame());
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(Frames));
  int frame = 0;
  for (; video.Next(); ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    ASSERT_LT(frame, Frames);
    const double right = Psnr(video.Frame(), shown[frame]);
    EXPECT_GT(right, 30);
    for (const int other : {frame - 1, frame + 1}) {
      if (other < 0 || other >= Frames || Psnr(shown[other], shown[frame]) >= 60) continue;
      EXPECT_GT(right, Psnr(video.Frame(), shown[other]) + 1) << "closer to frame " << other;
    }
  }
  EXPECT_EQ(frame, Frames);

  const std::vector<SceneTime> scenes = Scenes(outcome.out);
  const std::vector<ChapterTime> chapters = ReadChapters(dataDirectory());
  ASSERT_EQ(chapters.size(), scenes.size());
  ASSERT_EQ(scenes.size(), 2u) << "the mirror morph and the rotozoomer";
  const std::string titles[] = {"Mirror morph", "Rotozoomer"};
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    SCOPED_TRACE(titles[i]);
    EXPECT_EQ(chapters[i].title, titles[i]);
    // The file's times and the timeline's are to the millisecond: a chapter begins within
    // the first frame at or after its scene's start.
    const double frame = std::floor(chapters[i].start * Fps) / Fps;
    EXPECT_LT(chapters[i].start, frame + 0.0011);
    const double start = std::max(scenes[i].start, from) - from;
    EXPECT_GE(frame, start - 0.0005);
    EXPECT_LT(frame, start + 1.0 / Fps + 0.0005);
    const double end = i + 1 < chapters.size() ? chapters[i + 1].start : to - from;
    EXPECT_NEAR(chapters[i].end, end, 0.0011);
  }
}

// The screen's indices, then its 256 DAC colours of three 6-bit levels.
using Display = std::vector<std::uint8_t>;

// A change of what is on display: when, what was shown until then, and from then.
struct Change {
  Ticks at = -1;
  Display before, after;
};

// The pictures demo-render writes at chosen moments, read back: each is the
// screen the show had then, in the colours of its DAC (its 6 bits v as v * 255 / 63,
// rounded).
// At a moment the screen changes, it is the new picture, and a tick before, the old one:
// on the title, in the truth cards' fade (the palette alone changes), in the mirror morph,
// and at a change of the rotozoomer that lands on a refresh.
TEST_F(RenderTest, PicturesAreTheScreenAndDacOfTheirMoment) {
  const Ticks second = TicksPerSecond;
  const std::vector<std::function<bool(Ticks)>> wanted = {
      [&](Ticks t) { return t >= second; }, [&](Ticks t) { return t >= 22 * second + second / 10; },
      [&](Ticks t) { return t >= 30 * second; },
      [&](Ticks t) { return t >= 45 * second && t % TicksPerRetrace == 0; }};
  std::vector<Change> changes(wanted.size());
  VirtualPlatform& machine = InstallWithShowData({});
  Display shown;
  machine.OnShown([&](Ticks from, Ticks) {
    Display now(machine.ScreenFrame().begin(), machine.ScreenFrame().begin() + 320 * 200);
    now.insert(now.end(), machine.Dac().begin(), machine.Dac().end());
    if (now == shown) return;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      if (changes[i].at < 0 && wanted[i](from)) changes[i] = {from, shown, now};
    }
    shown = std::move(now);
  });
  EXPECT_EQ(RunShow(), 0);

  std::string at;
  for (const Change& c : changes) {
    ASSERT_GE(c.at, 0) << "a change the show did not make";
    for (const Ticks t : {c.at - 1, c.at}) {
      at += Seconds(static_cast<double>(t) / TicksPerSecond, 6) + ",";
    }
  }
  at.pop_back();
  ASSERT_EQ(Run("--png moments --at " + at).code, 0);
  for (const Change& c : changes) {
    for (const Ticks t : {c.at - 1, c.at}) {
      const double seconds = static_cast<double>(t) / TicksPerSecond;
      SCOPED_TRACE(Seconds(seconds, 6));
      const Display& expected = t < c.at ? c.before : c.after;
      png_io::IndexedImage png;
      ASSERT_EQ(png_io::ReadIndexed((PathOf("moments") / PictureName(seconds)).string(), png), "");
      ASSERT_EQ(png.width * png.height, 320 * 200);
      EXPECT_TRUE(std::equal(png.pixels.begin(), png.pixels.end(), expected.begin()))
          << "not the screen of the moment";
      ASSERT_EQ(png.palette.size(), 256u);
      for (std::size_t i = 0; i < 768; ++i) {
        ASSERT_EQ(png.palette[i / 3][i % 3], ((expected[320 * 200 + i] & 63) * 255 + 31) / 63)
            << "entry " << i / 3 << " channel " << i % 3;
      }
    }
  }
}

TEST_F(RenderTest, PicturesAtTimesAtIntervalsAndForEveryFrame) {
  ASSERT_EQ(Run("--png every --every 0.5 --from 10 --to 12").code, 0);
  ASSERT_EQ(Run("--png at --at 11").code, 0);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(PathOf("every"))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"t0010.000000.png", "t0010.500000.png",
                                             "t0011.000000.png", "t0011.500000.png"}));
  EXPECT_EQ(ReadFile(PathOf("at/t0011.000000.png")), ReadFile(PathOf("every/t0011.000000.png")));
}

// A soundtrack whose song never leaves its first order: the show waits for ever.
TEST_F(RenderTest, ShowThatNeverEndsStopsAtMaxSecondsWithAMessage) {
  for (const char* name : {"data.000", "data.001", "data.003"}) {
    std::filesystem::copy_file(std::filesystem::path(SHOW_DATA_DIR) / name, PathOf(name));
  }
  WriteSong(test_songs::Silent({0}));
  const std::string command = "cd " + dataDirectory().string() + " && " + DEMO_RENDER_PROGRAM +
                              " --data . --max-seconds 40 --wav track.wav > out.txt 2> err.txt";
  EXPECT_EQ(ExitCode(std::system(command.c_str())), 3);
  EXPECT_NE(ReadFile(PathOf("err.txt")).find("the show had not ended after 40 s"),
            std::string::npos)
      << ReadFile(PathOf("err.txt"));
  EXPECT_GT(WavSamples("track.wav").size(), 2u * 30 * MixRate) << "what was played is kept";
}

// Standard output holds the show's lines byte for byte as the show prints them into a
// pipe: the loading line left open at a silent end, a fresh line for what follows it.
TEST_F(RenderTest, PrintsTheShowsLinesAsTheShowDoesIntoAPipe) {
  std::filesystem::create_directories(PathOf("no-music"));
  const std::string loading = LoadingLine;
  struct Case {
    std::string arguments;
    std::string out;
  };
  const Case cases[] = {
      {"", loading},
      {"--esc-at 5", loading + "\n" + FarewellLine},
      {"--data no-music", loading + "\nMIDAS Error: File does not exist\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(Run(c.arguments).out, c.out);
  }
}

TEST_F(RenderTest, BadRequestsEndWithAMessageAndACode) {
  std::filesystem::create_directories(PathOf("empty"));
  // An ffmpeg whose encoding fails while its storing works.
  std::filesystem::create_directories(PathOf("failing"));
  std::ofstream(PathOf("failing/ffmpeg"))
      << "#!/bin/sh\ncase \"$*\" in *libx264*|*photosensitivity*) exit 1;; "
         "esac\nPATH=\"$REAL_PATH\" exec ffmpeg \"$@\"\n";
  std::filesystem::permissions(PathOf("failing/ffmpeg"), std::filesystem::perms::owner_all);
  const std::string failingFfmpeg =
      "REAL_PATH=\"$PATH\" PATH=" + PathOf("failing").string() + ":$PATH";
  struct Case {
    std::string arguments, environment;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {"--video v.mp4", "PATH=" + PathOf("empty").string(), 1, "--video needs the ffmpeg command"},
      {"--size 320x200 --video v.mp4", "", 2, "--size takes WIDTHxHEIGHT"},
      {"--size 1441x1080 --video v.mp4", "", 2, "--size takes WIDTHxHEIGHT"},
      {"--from 5 --to 4 --wav w.wav", "", 2, "--to must come after --from"},
      {"--preset quick --video v.mp4", "", 2, "--preset takes an x264 preset"},
      {"--crf 52 --video v.mp4", "", 2, "--crf takes a whole number from 0 to 51: 52"},
      {"--crf 1.5 --video v.mp4", "", 2, "--crf takes a whole number"},
      {"--png pictures", "", 2, "--png goes with --at or --every"},
      {"--every 0 --png pictures", "", 2, "--every needs a time above 0"},
      {"--at 1,x --png pictures", "", 2, "not a time in seconds: x"},
      {"--wav " + PathOf("missing/w.wav").string(), "", 1,
       "the folder of " + PathOf("missing/w.wav").string() + " does not exist"},
      {"--from 300 --video v.mp4", "", 1, "the show has no frame between --from and --to"},
      {"--from 10 --to 12 --video v.mp4", failingFfmpeg, 1, "ffmpeg"},
      {"--gentle-figures --gentle", "", 2, "--gentle-figures compares the show with its gentle"},
      {"--gentle-figures", "PATH=" + PathOf("empty").string(), 1,
       "--gentle-figures needs the ffmpeg command"},
      {"--gentle-figures --to 12", failingFfmpeg, 1,
       "ffmpeg's photosensitivity filter ended with exit code 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome = Run(c.arguments, c.environment);
    EXPECT_EQ(outcome.code, c.code);
    EXPECT_NE(outcome.err.find("demo-render: " + c.message), std::string::npos) << outcome.err;
  }
}

}  // namespace
