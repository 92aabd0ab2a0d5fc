/*
 * Runs the demo-render program through the shell in each test's own folder and reads back what it
 * left there. Its standard output and error go to files that are read after it ends. A --timeline
 * listing is parsed line by line into scene times, and a WAV file is checked header field by
 * field. Video frames, the video's sound and its stream, format and chapter fields are decoded by
 * calling ffmpeg or ffprobe into scratch files such as decoded.rgb, pts.txt and probe.txt, so each
 * call replaces the previous call's file. KitRendering runs the show in-process on a virtual
 * machine with copies of the data files and collects what it mixes.
 */
#pragma once
// demo-render run as a person runs it, on the show's own data, and what it wrote read back.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "show/show.h"
#include "tests/support/test_machine.h"

namespace render_test {

// The exit code of one run, -1 if it did not exit normally, and everything it printed to standard
// output and standard error.
struct Outcome {
  int code;
  std::string out, err;
};

// One line of the --timeline listing, with its start and end as printed.
struct SceneTime {
  std::string name;
  double start, end;
  unsigned position, row, endPosition, endRow;  // the song's place at the start and the end
};

inline std::string ReadFile(const std::filesystem::path& path) {
  // A file that cannot be opened yields an empty string, because the failed stream gives no
  // characters.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline int ExitCode(int status) {
  // Turns a wait status from std::system into the program's exit code, or -1 when it ended another
  // way, such as by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool HaveFfmpeg() {
  // True only when both tools run and exit with 0; decoding the video needs ffmpeg and probing it
  // needs ffprobe.
  return ExitCode(std::system("ffmpeg -version > /dev/null 2>&1")) == 0 &&
         ExitCode(std::system("ffprobe -version > /dev/null 2>&1")) == 0;
}

inline std::string Seconds(double s, int decimals = 3) {
  char text[32];
  // Fixed-point text with the given decimals: 1.5 with the default 3 gives 1.500.
  std::snprintf(text, sizeof text, "%.*f", decimals, s);
  return text;
}

// The name demo-render gives a picture of that time, given as Seconds writes it.
inline std::string PictureName(double s) {
  char name[32];
  // Rounds to 6 decimals through Seconds first, then pads to 11 characters with zeros: 1.5 gives
  // t0001.500000.png.
  std::snprintf(name, sizeof name, "t%011.6f.png", std::stod(Seconds(s, 6)));
  return name;
}

// demo-render run as a person runs it, in the test's folder, on the show's own data.
class RenderTest : public TestMachine {
 protected:
  std::filesystem::path PathOf(const std::string& name) const { return dataDirectory() / name; }

  Outcome Run(const std::string& arguments, const std::string& environment = "") const {
    // The cd puts files that demo-render writes by relative name into the test folder; the
    // environment text sits just before the program, so shell assignments in it apply to that
    // command alone.
    const std::string command = "cd " + dataDirectory().string() + " && " + environment + " " +
                                DEMO_RENDER_PROGRAM + " --data " + SHOW_DATA_DIR + " " + arguments +
                                " > stdout.txt 2> stderr.txt";
    const int status = std::system(command.c_str());
    // Output is read from the files after the command ends, and each run overwrites the previous
    // run's stdout.txt and stderr.txt.
    return {ExitCode(status), ReadFile(PathOf("stdout.txt")), ReadFile(PathOf("stderr.txt"))};
  }

  static std::vector<SceneTime> Scenes(const std::string& timeline) {
    std::vector<SceneTime> scenes;
    std::istringstream lines(timeline);
    for (std::string line; std::getline(lines, line);) {
      char name[64];
      SceneTime s;
      // Only lines in exactly this key order and spacing, with all seven fields, count; other
      // lines are skipped. A name over 63 characters stops the match short of seven fields, so its
      // line is dropped.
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
    // Runs demo-render --timeline again on every call.
    const Outcome outcome = Run("--timeline");
    for (const SceneTime& s : Scenes(outcome.out)) {
      if (s.name == name) return s;
    }
    // An absent name records a failure that shows the whole listing, and the test goes on with a
    // zeroed SceneTime.
    ADD_FAILURE() << "no scene " << name << " in\n" << outcome.out;
    return {};
  }

  // The samples of a 16-bit stereo 44.1 kHz WAV file, its header read field by field.
  std::vector<std::int16_t> WavSamples(const std::string& name) const {
    const std::string bytes = ReadFile(PathOf(name));
    EXPECT_GE(bytes.size(), 44u);
    // A file shorter than the 44-byte header fails the test and yields no samples rather than
    // reading past its end.
    if (bytes.size() < 44) return {};
    // Reads a little-endian field of 2 or 4 bytes from its last byte down: bytes 44 AC 00 00 give
    // 0xAC44, which is 44100.
    const auto number = [&](std::size_t at, int size) {
      std::uint32_t value = 0;
      for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
      return value;
    };
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // The RIFF size counts everything after its own first 8 bytes.
    EXPECT_EQ(number(4, 4), bytes.size() - 8) << "the RIFF chunk's size";
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(number(16, 4), 16u) << "the format chunk's size";
    EXPECT_EQ(number(20, 2), 1u) << "PCM";
    EXPECT_EQ(number(22, 2), 2u) << "channels";
    EXPECT_EQ(number(24, 4), 44100u) << "sample rate";
    // 44100 frames of 2 channels at 2 bytes each.
    EXPECT_EQ(number(28, 4), 44100u * 4) << "bytes a second";
    EXPECT_EQ(number(32, 2), 4u) << "bytes a frame";
    EXPECT_EQ(number(34, 2), 16u) << "bits a sample";
    EXPECT_EQ(bytes.substr(36, 4), "data");
    const std::uint32_t dataBytes = number(40, 4);
    EXPECT_EQ(dataBytes, bytes.size() - 44);
    // The samples are sized from the file's length rather than the header's data size, so every
    // byte after 44 is taken; an odd last byte is dropped.
    std::vector<std::int16_t> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
  }

  // A frame of a video, or a picture file, as 8-bit red, green, blue through ffmpeg.
  std::vector<std::uint8_t> DecodedRgb(const std::string& input, double at) const {
    // Putting -ss before -i seeks to the time, given with 6 decimals. rgb24 gives 3 bytes per
    // pixel, row by row.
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
    // The four data files are copied into the test folder, replacing earlier copies, before the
    // machine is installed with that folder as its data directory.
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
        // Only the first callback checks that the machine's time, counted in audio frames, equals
        // the frame the music reports as heard.
        EXPECT_EQ(machine.Now() / TicksPerAudioFrame, machine.Music().HeardFrame());
      }
      // Frames arrive interleaved, left then right, so each frame adds two samples.
      rendered.insert(rendered.end(), stereo, stereo + 2 * frames);
    });
    // The samples gathered so far are returned even when the show does not end with 0.
    EXPECT_EQ(RunShow(), 0);
    return rendered;
  }

  // The video's frame times, in its stream's time base.
  std::vector<long> FrameTimes() const {
    // One pts per packet of the first video stream, in the order ffprobe lists the packets.
    const std::string command = "cd " + dataDirectory().string() +
                                " && ffprobe -v error -select_streams v:0 -show_entries "
                                "packet=pts -of csv=p=0 video.mp4 > pts.txt";
    EXPECT_EQ(ExitCode(std::system(command.c_str())), 0) << command;
    std::vector<long> times;
    std::istringstream lines(ReadFile(PathOf("pts.txt")));
    // Reading stops at the first entry that does not parse as a number.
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
    // One second of samples from half a second in is compared at every lag from -500 to +500
    // frames.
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
        // The WAV frame lag frames earlier is averaged to mono to match the decoded sound, so the
        // best positive lag means the video's sound comes later.
        const double mono = (stereo[2 * (i - lag)] + stereo[2 * (i - lag) + 1]) / 2.0;
        sum += (decoded[i] - mono) * (decoded[i] - mono);
      }
      // Nothing has been scored while best still equals reach, so the first lag always takes it; a
      // tie keeps the earlier, smaller lag. The best lag is the one with the least sum of squared
      // differences.
      if (best == reach || sum < least) best = lag, least = sum;
    }
    return best;
  }

  // A field of the video's stream, as "duration" or "stream_tags=language".
  std::string Probe(const std::string& stream, const std::string& entry) const {
    // An entry without '=' is a stream field and gets the stream= prefix; an entry with '=' names
    // its own section, as stream_tags=language.
    const std::string field = entry.find('=') == std::string::npos ? "stream=" + entry : entry;
    return Probed("-select_streams " + stream + " -show_entries " + field);
  }
  // A field of the file, as "format_tags=title".
  std::string ProbeFormat(const std::string& entry) const {
    return Probed("-show_entries " + entry);
  }
  std::string Probed(const std::string& what) const {
    const std::string command = "cd " + dataDirectory().string() + " && ffprobe -v error " + what +
                                " -of default=noprint_wrappers=1:nokey=1 video.mp4 > probe.txt";
    EXPECT_EQ(ExitCode(std::system(command.c_str())), 0) << command;
    std::string value = ReadFile(PathOf("probe.txt"));
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
};

struct ChapterTime {
  double start, end;
  std::string title;
};

// The video's chapters as ffprobe reads them.
inline std::vector<ChapterTime> ReadChapters(const std::filesystem::path& folder) {
  // Takes a folder rather than the fixture's directory, so it works outside a RenderTest.
  const std::string command = "cd " + folder.string() +
                              " && ffprobe -v error -show_entries "
                              "chapter=start_time,end_time:chapter_tags=title -of csv=p=0 "
                              "video.mp4 > chapters.txt";
  EXPECT_EQ(ExitCode(std::system(command.c_str())), 0) << command;
  std::vector<ChapterTime> chapters;
  std::istringstream lines(ReadFile(folder / "chapters.txt"));
  for (std::string line; std::getline(lines, line);) {
    ChapterTime c;
    char title[64] = {};
    // Each csv line is start,end,title, and commas inside the title are kept. A line with an empty
    // title or that fails to parse is skipped, and a title is cut at 63 characters.
    if (std::sscanf(line.c_str(), "%lf,%lf,%63[^\n]", &c.start, &c.end, title) == 3) {
      c.title = title;
      chapters.push_back(c);
    }
  }
  return chapters;
}

// Peak signal-to-noise ratio in decibels with 255 as the peak: 10 log10(255 squared times n
// divided by the sum of squared differences). Bytes that all differ by 1 give 10 log10(65025),
// about 48.1. Equal inputs give 99 in place of infinity; mismatched sizes fail the test and, like
// empty input, give 0.
inline double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  EXPECT_EQ(a.size(), b.size());
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  // The bytes promote to int before subtracting, so a negative difference squares correctly.
  for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * a.size() / sum);
}

}  // namespace render_test
