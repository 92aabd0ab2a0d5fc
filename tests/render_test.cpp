#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/music_kit.h"
#include "platform/row_table_song.h"
#include "show/show.h"
#include "tests/support/test_machine.h"
#include "tests/support/test_songs.h"
#include "tools/png/png_io.h"
#include "tools/render/video/frame_plan.h"

namespace {

struct Outcome {
  int code;
  std::string out, err;
};

struct SceneTime {
  std::string name;
  double start, end;
  unsigned position, row, endPosition, endRow;  // the song's place at the start and the end
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int ExitCode(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveFfmpeg() {
  return ExitCode(std::system("ffmpeg -version > /dev/null 2>&1")) == 0 &&
         ExitCode(std::system("ffprobe -version > /dev/null 2>&1")) == 0;
}

std::string Seconds(double s, int decimals = 3) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, s);
  return text;
}

// The name demo-render gives a picture of that time, given as Seconds writes it.
std::string PictureName(double s) {
  char name[32];
  std::snprintf(name, sizeof name, "t%011.6f.png", std::stod(Seconds(s, 6)));
  return name;
}

// demo-render run as a person runs it, in the test's folder, on the show's own data.
class RenderTest : public TestMachine {
 protected:
  std::filesystem::path PathOf(const std::string& name) const { return dataDirectory() / name; }

  Outcome Run(const std::string& arguments, const std::string& environment = "") const {
    const std::string command = "cd " + dataDirectory().string() + " && " + environment + " " +
                                DEMO_RENDER_PROGRAM + " --data " + SHOW_DATA_DIR + " " + arguments +
                                " > stdout.txt 2> stderr.txt";
    const int status = std::system(command.c_str());
    return {ExitCode(status), ReadFile(PathOf("stdout.txt")), ReadFile(PathOf("stderr.txt"))};
  }

  static std::vector<SceneTime> Scenes(const std::string& timeline) {
    std::vector<SceneTime> scenes;
    std::istringstream lines(timeline);
    for (std::string line; std::getline(lines, line);) {
      char name[64];
      SceneTime s;
      if (std::sscanf(line.c_str(),
                      "{\"name\": \"%63[^\"]\", \"start\": %lf, \"end\": %lf, \"position\": %u, "
                      "\"row\": %u, \"end_position\": %u, \"end_row\": %u}",
                      name, &s.start, &s.end, &s.position, &s.row, &s.endPosition,
                      &s.endRow) == 7) {
        s.name = name;
        scenes.push_back(s);
      }
    }
    return scenes;
  }

  SceneTime Scene(const std::string& name) {
    const Outcome outcome = Run("--timeline");
    for (const SceneTime& s : Scenes(outcome.out)) {
      if (s.name == name) return s;
    }
    ADD_FAILURE() << "no scene " << name << " in\n" << outcome.out;
    return {};
  }

  // The samples of a 16-bit stereo 44.1 kHz WAV file, its header read field by field.
  std::vector<std::int16_t> WavSamples(const std::string& name) const {
    const std::string bytes = ReadFile(PathOf(name));
    EXPECT_GE(bytes.size(), 44u);
    if (bytes.size() < 44) return {};
    const auto number = [&](std::size_t at, int size) {
      std::uint32_t value = 0;
      for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
      return value;
    };
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(number(4, 4), bytes.size() - 8) << "the RIFF chunk's size";
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(number(16, 4), 16u) << "the format chunk's size";
    EXPECT_EQ(number(20, 2), 1u) << "PCM";
    EXPECT_EQ(number(22, 2), 2u) << "channels";
    EXPECT_EQ(number(24, 4), 44100u) << "sample rate";
    EXPECT_EQ(number(28, 4), 44100u * 4) << "bytes a second";
    EXPECT_EQ(number(32, 2), 4u) << "bytes a frame";
    EXPECT_EQ(number(34, 2), 16u) << "bits a sample";
    EXPECT_EQ(bytes.substr(36, 4), "data");
    const std::uint32_t dataBytes = number(40, 4);
    EXPECT_EQ(dataBytes, bytes.size() - 44);
    std::vector<std::int16_t> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
  }

  // A frame of a video, or a picture file, as 8-bit red, green, blue through ffmpeg.
  std::vector<std::uint8_t> DecodedRgb(const std::string& input, double at) const {
    const std::string command = "cd " + dataDirectory().string() + " && ffmpeg -v error -y -ss " +
                                Seconds(at, 6) + " -i " + input +
                                " -frames:v 1 -f rawvideo -pix_fmt rgb24 decoded.rgb";
    EXPECT_EQ(ExitCode(std::system(command.c_str())), 0) << command;
    const std::string bytes = ReadFile(PathOf("decoded.rgb"));
    return {bytes.begin(), bytes.end()};
  }

  // What the music kit renders in a run of the show here, from the song's first frame,
  // which is heard at the very start.
  VirtualPlatform& InstallWithShowData(VirtualOptions options) {
    for (const char* name : {"data.000", "data.001", "data.002", "data.003"}) {
      std::filesystem::copy_file(std::filesystem::path(SHOW_DATA_DIR) / name, PathOf(name),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    return Install(options);
  }

  std::vector<std::int16_t> KitRendering(VirtualOptions options) {
    VirtualPlatform& machine = InstallWithShowData(options);
    std::vector<std::int16_t> rendered;
    machine.OnAudio([&](const std::int16_t* stereo, std::size_t frames) {
      if (rendered.empty()) {
        EXPECT_EQ(machine.Now() / TicksPerAudioFrame, machine.Music().HeardFrame());
      }
      rendered.insert(rendered.end(), stereo, stereo + 2 * frames);
    });
    EXPECT_EQ(RunShow(), 0);
    return rendered;
  }

  // The video's frame times, in its stream's time base.
  std::vector<long> FrameTimes() const {
    const std::string command = "cd " + dataDirectory().string() +
                                " && ffprobe -v error -select_streams v:0 -show_entries "
                                "packet=pts -of csv=p=0 video.mp4 > pts.txt";
    EXPECT_EQ(ExitCode(std::system(command.c_str())), 0) << command;
    std::vector<long> times;
    std::istringstream lines(ReadFile(PathOf("pts.txt")));
    for (long t; lines >> t;) times.push_back(t);
    return times;
  }

  // How many audio frames the video's sound lags the WAV, at best match over a second.
  long SoundOffset(const std::string& video, const std::string& wav) const {
    const std::string command = "cd " + dataDirectory().string() + " && ffmpeg -v error -y -i " +
                                video + " -map 0:a:0 -f s16le -ac 1 decoded.pcm";
    EXPECT_EQ(ExitCode(std::system(command.c_str())), 0) << command;
    const std::string bytes = ReadFile(PathOf("decoded.pcm"));
    std::vector<std::int16_t> decoded(bytes.size() / 2);
    std::memcpy(decoded.data(), bytes.data(), decoded.size() * 2);
    const std::vector<std::int16_t> stereo = WavSamples(wav);
    const long start = MixRate / 2, count = MixRate, reach = 500;
    if (decoded.size() < static_cast<std::size_t>(start + count + reach) ||
        stereo.size() < 2 * static_cast<std::size_t>(start + count + reach)) {
      ADD_FAILURE() << "sound too short";
      return reach;
    }
    long best = reach;
    double least = 0;
    for (long lag = -reach; lag <= reach; ++lag) {
      double sum = 0;
      for (long i = start; i < start + count; ++i) {
        const double mono = (stereo[2 * (i - lag)] + stereo[2 * (i - lag) + 1]) / 2.0;
        sum += (decoded[i] - mono) * (decoded[i] - mono);
      }
      if (best == reach || sum < least) best = lag, least = sum;
    }
    return best;
  }

  std::string Probe(const std::string& stream, const std::string& entry) const {
    const std::string command = "cd " + dataDirectory().string() +
                                " && ffprobe -v error -select_streams " + stream +
                                " -show_entries stream=" + entry +
                                " -of default=noprint_wrappers=1:nokey=1 video.mp4 > probe.txt";
    EXPECT_EQ(ExitCode(std::system(command.c_str())), 0) << command;
    std::string value = ReadFile(PathOf("probe.txt"));
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
};

double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  EXPECT_EQ(a.size(), b.size());
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * a.size() / sum);
}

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
    for (int step : {-1, 0, 1})
      at += (at.empty() ? "" : ",") + Seconds(from + (k + step) / 70.0, 6);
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
  const int processes = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
  ASSERT_GE(PlanSegments(FramePlan(changed, Last - First), processes).size(), 3u);
  const auto still = std::adjacent_find(changed.begin(), changed.end(), [](auto a, auto b) {
    return b - a > KeyFrameInterval + 1 && (b - 1) / KeyFrameInterval > a / KeyFrameInterval;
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
  for (std::int64_t f = 0; f < Last - First; f += KeyFrameInterval) grid.push_back(f);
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

// The screen's indices, then its 256 DAC colours of three 6-bit levels.
using Display = std::vector<std::uint8_t>;

// A change of what is on display: when, what was shown until then, and from then.
struct Change {
  Ticks at = -1;
  Display before, after;
};

// A palette PNG as libpng reads it: its indices and its palette as 8-bit colours.
struct PalettePng {
  int width = 0, height = 0;
  std::vector<std::uint8_t> indices;
  std::vector<std::uint8_t> palette;
};

bool ReadPalettePng(const std::string& path, PalettePng& image) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool read = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
        png_get_bit_depth(png, info) == 8 &&
        png_get_PLTE(png, info, &colours, &count) == PNG_INFO_PLTE) {
      image.width = static_cast<int>(png_get_image_width(png, info));
      image.height = static_cast<int>(png_get_image_height(png, info));
      png_bytepp rows = png_get_rows(png, info);
      for (int y = 0; y < image.height; ++y) {
        image.indices.insert(image.indices.end(), rows[y], rows[y] + image.width);
      }
      for (int i = 0; i < count; ++i) {
        image.palette.insert(image.palette.end(),
                             {colours[i].red, colours[i].green, colours[i].blue});
      }
      read = true;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return read;
}

// The pictures demo-render writes at chosen moments, read back through libpng: each is the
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
      PalettePng png;
      ASSERT_TRUE(ReadPalettePng((PathOf("moments") / PictureName(seconds)).string(), png));
      ASSERT_EQ(png.width * png.height, 320 * 200);
      EXPECT_TRUE(std::equal(png.indices.begin(), png.indices.end(), expected.begin()))
          << "not the screen of the moment";
      ASSERT_EQ(png.palette.size(), 768u);
      for (std::size_t i = 0; i < 768; ++i) {
        ASSERT_EQ(png.palette[i], ((expected[320 * 200 + i] & 63) * 255 + 31) / 63)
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
  std::ofstream(PathOf("failing/ffmpeg")) << "#!/bin/sh\ncase \"$*\" in *libx264*) exit 1;; "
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome = Run(c.arguments, c.environment);
    EXPECT_EQ(outcome.code, c.code);
    EXPECT_NE(outcome.err.find("demo-render: " + c.message), std::string::npos) << outcome.err;
  }
}

// A process may end between the listing of /proc and the reading of its files, which
// then fail to read: it is gone, so it reads as nothing.
std::string ReadProcessFile(const std::filesystem::path& path) {
  try {
    return ReadFile(path);
  } catch (const std::ios_base::failure&) {
    return {};
  }
}

// The processes of a group, each as "pid name command line", from /proc.
std::vector<std::string> GroupProcesses(pid_t group) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadProcessFile(entry.path() / "stat");
    const std::size_t close = stat.rfind(')');
    int ppid = 0, pgrp = 0;
    char state = 0;
    if (close == std::string::npos ||
        std::sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &ppid, &pgrp) != 3 ||
        pgrp != group) {
      continue;
    }
    std::string command = ReadProcessFile(entry.path() / "cmdline");
    std::replace(command.begin(), command.end(), '\0', ' ');
    found.push_back(pid + " " + std::to_string(ppid) + " " + command);
  }
  return found;
}

// Waits for a condition, with room for a busy machine; false if it never came.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// demo-render in a process group of its own, as a shell starts a job, with its own
// temporary folder; what happens to it while it exports, and what it must leave.
class RenderFailureTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    for (const char* folder : {"tmp", "out", "fake"})
      std::filesystem::create_directories(PathOf(folder));
    // An ffmpeg whose encoding fails with a message while its storing works.
    std::ofstream(PathOf("fake/ffmpeg"))
        << "#!/bin/sh\ncase \"$*\" in *libx264*) echo 'x264 refused' >&2; exit 1;; esac\n"
           "PATH=\"$REAL_PATH\" exec ffmpeg \"$@\"\n";
    std::filesystem::permissions(PathOf("fake/ffmpeg"), std::filesystem::perms::owner_all);
  }

  // Starts `program` with `arguments` in the test's folder, standard error to a file.
  pid_t Start(const std::vector<std::string>& command, bool fakeFfmpeg) {
    std::vector<std::string> environment = {"TMPDIR=" + PathOf("tmp").string()};
    const std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    environment.push_back("PATH=" + (fakeFfmpeg ? PathOf("fake").string() + ":" : "") + path);
    environment.push_back("REAL_PATH=" + path);
    std::vector<char*> argv, envp;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const std::string folder = dataDirectory().string(), err = PathOf("stderr.txt").string();
    const pid_t pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int nullFd = open("/dev/null", O_RDWR);
      if (chdir(folder.c_str()) != 0 || errFd < 0 || nullFd < 0) _exit(126);
      dup2(nullFd, STDIN_FILENO);
      dup2(nullFd, STDOUT_FILENO);
      dup2(errFd, STDERR_FILENO);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    setpgid(pid, pid);
    return pid;
  }

  // Waits for the end (or kills the group after a long time); the exit code, or 128 +
  // the signal that ended it.
  static int Wait(pid_t pid) {
    int status = 0;
    const bool ended =
        WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(300));
    if (!ended) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "demo-render did not stop";
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::vector<std::string> Listing(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder))) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
};

// A process of the group that encodes (an ffmpeg running x264), and an encoding process.
bool Encoding(pid_t group) {
  const std::vector<std::string> processes = GroupProcesses(group);
  return std::any_of(processes.begin(), processes.end(),
                     [](const std::string& p) { return p.find("libx264") != std::string::npos; });
}
pid_t EncodingProcess(pid_t group) {
  for (const std::string& p : GroupProcesses(group)) {
    pid_t pid = 0, parent = 0;
    if (std::sscanf(p.c_str(), "%d %d", &pid, &parent) == 2 && parent == group &&
        p.find(DEMO_RENDER_PROGRAM) != std::string::npos) {
      return pid;
    }
  }
  return -1;
}

// Each failure while a video is exported: the program stops with a message and the code
// it gives, and leaves no process, no temporary file and no output file behind.
TEST_F(RenderFailureTest, ExportStopsCleanlyLeavingNothing) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  enum class Act { Nothing, InterruptProgram, InterruptGroup, Terminate, KillWorker };
  struct Case {
    std::string name;
    std::string output;
    bool fakeFfmpeg;
    Act act;  // once the encoders run
    int code;
    std::vector<std::string> messages;
  };
  const std::string missing = PathOf("missing").string() + "/v.mp4";
  const Case cases[] = {
      {"SIGINT to the program",
       "out/v.mp4",
       false,
       Act::InterruptProgram,
       130,
       {"demo-render: stopped by SIGINT"}},
      {"SIGINT to the group (Ctrl-C)",
       "out/v.mp4",
       false,
       Act::InterruptGroup,
       130,
       {"demo-render: stopped by SIGINT"}},
      {"SIGTERM", "out/v.mp4", false, Act::Terminate, 143, {"demo-render: stopped by SIGTERM"}},
      {"an encoding process killed",
       "out/v.mp4",
       false,
       Act::KillWorker,
       1,
       {"demo-render: an encoding process (pid ", ") was killed by SIGKILL"}},
      {"an encoder that fails",
       "out/v.mp4",
       true,
       Act::Nothing,
       1,
       {"demo-render: ffmpeg encoding segment ", "ended with exit code 1, saying: x264 refused"}},
      {"an output folder that does not exist",
       missing,
       false,
       Act::Nothing,
       1,
       {"demo-render: the folder of " + missing + " does not exist"}},
      {"an output that is a folder",
       "out",
       false,
       Act::Nothing,
       1,
       {"demo-render: out is a folder"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t pid = Start({DEMO_RENDER_PROGRAM, "--data", SHOW_DATA_DIR, "--from", "30", "--to",
                             "150", "--video", c.output, "--wav", "out/v.wav"},
                            c.fakeFfmpeg);
    if (c.act != Act::Nothing) {
      ASSERT_TRUE(WaitFor([&] { return Encoding(pid); }, std::chrono::seconds(120)))
          << "no encoder started";
    }
    switch (c.act) {
      case Act::InterruptProgram:
        kill(pid, SIGINT);
        break;
      case Act::InterruptGroup:
        kill(-pid, SIGINT);
        break;
      case Act::Terminate:
        kill(pid, SIGTERM);
        break;
      case Act::KillWorker:
        kill(EncodingProcess(pid), SIGKILL);
        break;
      case Act::Nothing:
        break;
    }
    EXPECT_EQ(Wait(pid), c.code);
    const std::string err = ReadFile(PathOf("stderr.txt"));
    for (const std::string& message : c.messages) {
      EXPECT_NE(err.find(message), std::string::npos) << err;
    }
    EXPECT_EQ(GroupProcesses(pid), std::vector<std::string>{}) << "processes left";
    EXPECT_EQ(Listing("tmp"), std::vector<std::string>{}) << "temporary files left";
    EXPECT_EQ(Listing("out"), std::vector<std::string>{}) << "output files left";
  }
}

// A full disk where the output goes, or where the temporary files go: a small tmpfs in a
// mount namespace of the run's own (unshare), listed from inside before it goes away.
TEST_F(RenderFailureTest, FullDiskFailsWithTheReasonLeavingNothing) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  const std::string probe = "unshare -rm sh -c 'mount -t tmpfs -o size=1m tmpfs " +
                            PathOf("out").string() + "' > /dev/null 2>&1";
  if (ExitCode(std::system(probe.c_str())) != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here (unshare -rm and mount -t tmpfs)";
  }
  struct Case {
    std::string full;  // the folder on a small tmpfs
    std::string size;
    std::vector<std::string> arguments;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"out",
       "2m",
       {"--wav", "out/w.wav"},
       {"demo-render: cannot write out/.w.wav", ": no space left on device"}},
      {"out",
       "2m",
       {"--video", "out/v.mp4"},
       {"demo-render: ffmpeg storing the video ", "out/.v.mp4", "No space left on device"}},
      {"tmp",
       "6m",
       {"--video", "out/v.mp4"},
       {"demo-render: ffmpeg encoding segment ",
        "no space left on device in " + PathOf("tmp").string()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full + " " + c.arguments[1]);
    const std::string folder = PathOf(c.full).string();
    const std::string script = "mount -t tmpfs -o size=" + c.size + " tmpfs " + folder +
                               " || exit 99; \"$@\"; code=$?; ls -A " + folder +
                               " > listing.txt; exit $code";
    std::vector<std::string> command = {
        "/usr/bin/unshare", "-rm",         "/bin/sh", "-c", script, "sh", DEMO_RENDER_PROGRAM,
        "--data",           SHOW_DATA_DIR, "--from",  "10", "--to", "40"};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const pid_t pid = Start(command, false);
    EXPECT_EQ(Wait(pid), 1);
    const std::string err = ReadFile(PathOf("stderr.txt"));
    for (const std::string& message : c.messages) {
      EXPECT_NE(err.find(message), std::string::npos) << err;
    }
    EXPECT_EQ(GroupProcesses(pid), std::vector<std::string>{}) << "processes left";
    EXPECT_EQ(ReadFile(PathOf("listing.txt")), "") << "files left on the full disk";
    EXPECT_EQ(Listing("tmp"), std::vector<std::string>{}) << "temporary files left";
    EXPECT_EQ(Listing("out"), std::vector<std::string>{}) << "output files left";
  }
}

}  // namespace
