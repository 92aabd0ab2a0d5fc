// The video's H.264 stream put on the 1/70 s grid: the bit codes, the byte stream, the
// segments, and real x264 pictures with repeats between them, decoded by ffmpeg.

#include "tools/render/video/h264_splice.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/render/video/frame_plan.h"

namespace {

using h264::Bytes;

TEST(H264Bits, CodesReadBackAsWritten) {
  const std::vector<std::uint32_t> unsignedValues = {0, 1, 2, 3, 7, 8, 255, 6120, 65535};
  const std::vector<std::int32_t> signedValues = {0, 1, -1, 2, -2, 100, -100};
  h264::BitWriter out;
  for (const std::uint32_t v : unsignedValues) out.Unsigned(v);
  for (const std::int32_t v : signedValues) out.Signed(v);
  out.Bits(0x2A5, 10);
  out.Trailing();
  EXPECT_TRUE(out.Aligned());

  h264::BitReader in(out.Data());
  for (const std::uint32_t v : unsignedValues) EXPECT_EQ(in.Unsigned(), v);
  for (const std::int32_t v : signedValues) EXPECT_EQ(in.Signed(), v);
  EXPECT_EQ(in.Bits(10), 0x2A5u);
  EXPECT_EQ(in.Bits(1), 1u) << "stop bit";
  EXPECT_THROW(in.Bits(8), h264::StreamError);
}

TEST(H264Bits, OverwritingBitsKeepsTheirNeighbours) {
  Bytes bytes = {0xFF, 0x00, 0xFF};
  h264::OverwriteBits(bytes, 6, 0x5, 4);  // 01 01 across the first byte's end
  EXPECT_EQ(bytes, (Bytes{0xFD, 0x40, 0xFF}));
}

// No start code may appear inside a unit, whatever its payload (which ends in its stop
// bit); the reader undoes it.
TEST(H264Bits, EmulationPreventionRoundTrips) {
  const std::vector<Bytes> payloads = {{0x65, 0x00, 0x00, 0x00, 0x80},
                                       {0x65, 0x00, 0x00, 0x01, 0x00, 0x00, 0x02, 0x80},
                                       {0x65, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01},
                                       {0x65, 0x00, 0x00, 0x04, 0x00, 0x00, 0x80}};
  for (const Bytes& payload : payloads) {
    Bytes stream;
    h264::AppendEscaped(stream, payload);
    const auto units = h264::SplitNalUnits(stream);
    ASSERT_EQ(units.size(), 1u);
    for (std::size_t i = 0; i + 2 < units[0].size(); ++i) {
      EXPECT_FALSE(units[0][i] == 0 && units[0][i + 1] == 0 && units[0][i + 2] <= 2) << i;
    }
    EXPECT_EQ(h264::Unescape(units[0]), payload);
  }
}

TEST(H264Bits, UnitsSplitAtThreeAndFourByteStartCodes) {
  const Bytes stream = {0, 0, 0, 1, 0x67, 0xAA, 0, 0, 1, 0x68, 0, 0, 0, 1, 0x65, 0xBB, 0xCC};
  const auto units = h264::SplitNalUnits(stream);
  ASSERT_EQ(units.size(), 3u);
  EXPECT_EQ(Bytes(units[0].begin(), units[0].end()), (Bytes{0x67, 0xAA}));
  EXPECT_EQ(Bytes(units[1].begin(), units[1].end()), (Bytes{0x68}));
  EXPECT_EQ(Bytes(units[2].begin(), units[2].end()), (Bytes{0x65, 0xBB, 0xCC}));
  EXPECT_THROW(h264::SplitNalUnits(Bytes{0x65, 0x00}), h264::StreamError);
}

struct SegmentsCase {
  std::string name;
  std::vector<std::int64_t> changed;
  std::int64_t frames;
  int processes;
  std::vector<Segment> expected;
};

// Half of what is left for each of one process's segments, down to one change, cut at the
// key frame that begins the next share.
TEST(VideoSegments, TakeSmallerSharesOfTheChangesLeft) {
  constexpr std::int64_t K = KeyFrameInterval(RefreshRate);
  const std::vector<SegmentsCase> cases = {
      {"even", {0, K, 2 * K, 3 * K}, 4 * K, 1, {{0, 2 * K}, {2 * K, 3 * K}, {3 * K, 4 * K}}},
      {"cut at key frames",
       {0, 10, K + 50, K + 51, K + 52, 2 * K + 3},
       2 * K + 100,
       1,
       {{0, 2 * K}, {2 * K, 2 * K + 100}}},
      {"busy end",
       {0, 9 * K, 9 * K + 1, 9 * K + 2, 10 * K, 10 * K + 1, 11 * K, 12 * K},
       12 * K + 7,
       1,
       {{0, 10 * K}, {10 * K, 11 * K}, {11 * K, 12 * K}, {12 * K, 12 * K + 7}}},
      {"one change", {0}, 50, 2, {{0, 50}}},
      {"more processes than changes", {0, 1}, 2, 4, {{0, 2}}},
  };
  for (const SegmentsCase& c : cases) {
    EXPECT_EQ(PlanSegments(FramePlan(c.changed, c.frames), c.processes), c.expected) << c.name;
  }
}

// A show's worth for two processes: every frame in one segment, each beginning at a key
// frame, the first segment a quarter of the changes, the last few short.
TEST(VideoSegments, CoverTheShowAndEndShort) {
  std::vector<std::int64_t> changed;
  for (std::int64_t f = 0; f < 14000; f += f < 5000 ? 1 : 5) changed.push_back(f);
  const FramePlan plan(changed, 14000);
  const std::vector<Segment> segments = PlanSegments(plan, 2);
  ASSERT_GE(segments.size(), 8u);
  EXPECT_EQ(segments.front().first, 0);
  EXPECT_EQ(segments.back().end, plan.Frames());
  for (std::size_t k = 1; k < segments.size(); ++k) {
    EXPECT_EQ(segments[k].first, segments[k - 1].end) << k;
    EXPECT_TRUE(plan.IsKey(segments[k].first)) << k;
  }
  const auto changesIn = [&](const Segment& s) {
    return std::count_if(changed.begin(), changed.end(),
                         [&](std::int64_t f) { return f >= s.first && f < s.end; });
  };
  const auto total = static_cast<long>(changed.size());
  EXPECT_NEAR(changesIn(segments.front()), total / 4, plan.KeyInterval());
  EXPECT_LE(changesIn(segments.back()), total / 32 + plan.KeyInterval());
}

// The plan of frames: a picture is held when the screen does not change at the next
// refresh, up to the end; x264 encodes the changes and the key frames; each frame shows
// the latest change.
TEST(VideoSegments, PlanTellsEncodedHeldKeyAndShownChange) {
  constexpr std::int64_t K = KeyFrameInterval(RefreshRate);
  const FramePlan plan({0, 1, 4, 5, K + 2}, K + 4);
  std::vector<bool> held, encoded, key;
  std::vector<std::int64_t> shown;
  for (std::int64_t f = 0; f < plan.Frames(); ++f) {
    held.push_back(plan[f].held);
    encoded.push_back(plan[f].encoded);
    key.push_back(plan[f].key);
    shown.push_back(plan[f].change);
  }
  const auto at = [](std::vector<bool> v, std::initializer_list<std::int64_t> frames) {
    std::vector<bool> picked;
    for (std::int64_t f : frames) picked.push_back(v[static_cast<std::size_t>(f)]);
    return picked;
  };
  const std::initializer_list<std::int64_t> frames = {0, 1, 2, 3, 4, 5, 6, K, K + 2, K + 3};
  EXPECT_EQ(at(held, frames),
            (std::vector<bool>{false, true, true, false, false, true, true, true, true, false}));
  EXPECT_EQ(at(encoded, frames),
            (std::vector<bool>{true, true, false, false, true, true, false, true, true, false}));
  EXPECT_EQ(at(key, frames), (std::vector<bool>{true, false, false, false, false, false, false,
                                                true, false, false}));
  EXPECT_EQ(shown[3], 1);
  EXPECT_EQ(shown[static_cast<std::size_t>(K)], 3);
  EXPECT_EQ(shown[static_cast<std::size_t>(K + 3)], 4);
  EXPECT_EQ(plan.Changes(), (std::vector<std::int64_t>{0, 1, 4, 5, K + 2}));
}

int ExitCode(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class GridSplicerTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (std::system("command -v ffmpeg > /dev/null") != 0) GTEST_SKIP() << "no ffmpeg";
    folder_ = std::filesystem::temp_directory_path() /
              ("h264-splice-" + std::to_string(getpid()) + "-" + GetParam());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  void Ffmpeg(const std::string& arguments) {
    const std::string command = "cd " + folder_.string() + " && ffmpeg -v error -y " + arguments;
    ASSERT_EQ(ExitCode(std::system(command.c_str())), 0) << command;
  }

  // One checksum a decoded frame, failing on any error in the stream.
  std::vector<std::string> FrameChecksums(const std::string& file) {
    Ffmpeg("-err_detect explode -xerror -i " + file + " -f framemd5 " + file + ".md5");
    std::vector<std::string> sums;
    std::istringstream lines(ReadFile(folder_ / (file + ".md5")));
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line[0] != '#') sums.push_back(line.substr(line.rfind(' ') + 1));
    }
    return sums;
  }

  // `frames` pictures of a moving pattern through x264 at the preset under test, as
  // in.h264; its pictures point into encoded_.
  std::vector<h264::Picture> Encode(int frames, const std::string& options) {
    Ffmpeg("-f lavfi -i testsrc2=size=192x128:rate=10 -frames:v " + std::to_string(frames) +
           " -c:v libx264 -preset " + GetParam() + " " + options + " -threads 1 -f h264 in.h264");
    encoded_ = ReadFile(folder_ / "in.h264");
    return h264::Pictures(
        {reinterpret_cast<const std::uint8_t*>(encoded_.data()), encoded_.size()});
  }

  std::filesystem::path folder_;
  std::string encoded_;
};

// Pictures of a moving pattern, a key frame every second one, as the segments' encoder
// makes them, with repeats around them: the decoder shows each picture until the next.
TEST_P(GridSplicerTest, RepeatsShowThePictureBeforeAndPicturesKeepTheirOrder) {
  const std::vector<h264::Picture> pictures =
      Encode(5, "-crf 20 -x264-params bframes=0:ref=1:cabac=0:keyint=2:min-keyint=1:scenecut=0");
  ASSERT_EQ(pictures.size(), 5u);
  EXPECT_TRUE(h264::IsKey(pictures[0]));
  EXPECT_FALSE(h264::IsKey(pictures[1]));

  // Repeats after every picture, 20 after the third: more than frame_num counts to.
  const std::vector<int> repeatsAfter = {2, 0, 20, 1, 3};
  h264::GridSplicer splicer;
  Bytes spliced;
  std::vector<std::size_t> shown;
  for (std::size_t p = 0; p < pictures.size(); ++p) {
    splicer.Encoded(pictures[p], spliced);
    shown.push_back(p);
    for (int r = 0; r < repeatsAfter[p]; ++r) {
      splicer.Repeat(spliced);
      shown.push_back(p);
    }
  }
  std::ofstream(folder_ / "out.h264", std::ios::binary)
      .write(reinterpret_cast<const char*>(spliced.data()),
             static_cast<std::streamsize>(spliced.size()));

  const std::vector<std::string> original = FrameChecksums("in.h264");
  const std::vector<std::string> decoded = FrameChecksums("out.h264");
  ASSERT_EQ(original.size(), pictures.size());
  ASSERT_EQ(decoded.size(), shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(decoded[i], original[shown[i]]) << "frame " << i << " shows picture " << shown[i];
  }
}

// A stream cut short or with a bit turned anywhere in its headers is refused as a bad
// stream, never with another exception: each unit of a key picture and the picture after
// it, cut at every length and with each of the first 40 bytes' bits turned in turn.
TEST_P(GridSplicerTest, DamagedPicturesAreRefusedAsBadStreams) {
  const std::vector<h264::Picture> pictures =
      Encode(2, "-x264-params bframes=0:ref=1:cabac=0:keyint=infinite");
  ASSERT_EQ(pictures.size(), 2u);
  const auto splice = [&](std::size_t picture, std::size_t unit, const Bytes& damaged) {
    h264::GridSplicer splicer;
    Bytes out;
    for (std::size_t p = 0; p < pictures.size(); ++p) {
      h264::Picture units = pictures[p];
      if (p == picture) units[unit] = damaged;
      splicer.Encoded(units, out);
      splicer.Repeat(out);
    }
  };
  int refused = 0;
  for (std::size_t p = 0; p < pictures.size(); ++p) {
    for (std::size_t u = 0; u < pictures[p].size(); ++u) {
      const h264::Unit unit = pictures[p][u];
      std::vector<Bytes> damaged;
      for (std::size_t length = 1; length < unit.size(); ++length) {
        damaged.emplace_back(unit.begin(), unit.begin() + length);
      }
      for (std::size_t bit = 8; bit < 8 * std::min<std::size_t>(unit.size(), 40); ++bit) {
        damaged.emplace_back(unit.begin(), unit.end());
        damaged.back()[bit / 8] ^= static_cast<std::uint8_t>(0x80 >> bit % 8);
      }
      for (const Bytes& bytes : damaged) {
        try {
          splice(p, u, bytes);
        } catch (const h264::StreamError&) {
          ++refused;
        } catch (const std::exception& e) {
          ADD_FAILURE() << "picture " << p << " unit " << u << " of " << bytes.size()
                        << " bytes: " << e.what();
        }
      }
    }
  }
  EXPECT_GT(refused, 0);
}

// The fastest preset, and one that weights its predictions.
INSTANTIATE_TEST_SUITE_P(Presets, GridSplicerTest, ::testing::Values("ultrafast", "medium"));

TEST(GridSplicer, RepeatBeforeAnyPictureIsRefused) {
  h264::GridSplicer splicer;
  Bytes out;
  EXPECT_THROW(splicer.Repeat(out), h264::StreamError);
}

}  // namespace
