/*
 * Runs the demo-picture tool as a separate process. It checks that indexed PNG pictures survive
 * encoding into a picture file and decoding back, that info lists them, and that bad input ends
 * with the expected exit code and a message on stderr. Each run happens in the test's data folder,
 * with output captured to files that are read back.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dac_colour.h"
#include "tests/support/test_machine.h"
#include "tools/png/png_io.h"

namespace {

// Exit code, or -1 when the process did not exit normally, with its captured stdout and stderr.
struct Outcome {
  int code;
  std::string out, err;
};

class DemoPictureTest : public TestMachine {
 protected:
  std::string PathOf(const std::string& name) const { return (dataDirectory() / name).string(); }

  std::string Read(const std::string& name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Runs demo-picture in the test's folder.
  Outcome Run(const std::string& arguments) const {
    // The shell runs the command, so the folder change and the redirections apply to that run
    // only.
    const std::string command = "cd " + dataDirectory().string() + " && " + DEMO_PICTURE_PROGRAM +
                                " " + arguments + " > stdout.txt 2> stderr.txt";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read("stdout.txt"), Read("stderr.txt")};
  }

  // A 320x200 picture of diagonal bands; its colours are exact DAC levels.
  png_io::IndexedImage Bands(int colours, int seed, bool interlaced) const {
    png_io::IndexedImage image{.width = 320, .height = 200, .interlaced = interlaced};
    for (int y = 0; y < 200; ++y) {
      // The pixel colour steps every 7 columns and every 5 rows, shifted by seed and wrapped at
      // colours.
      for (int x = 0; x < 320; ++x) image.pixels.push_back((x / 7 + y / 5 + seed) % colours);
    }
    for (int e = 0; e < colours; ++e) {
      const auto level = [&](int k) {
        // Red, green and blue take 1, 3 and 5 times the entry index plus seed, modulo 64, so
        // entries differ and stay within the 6-bit range.
        return DacLevelToByte(static_cast<std::uint8_t>((e * k + seed) % 64));
      };
      image.palette.push_back({level(1), level(3), level(5)});
    }
    return image;
  }

  void WritePng(const std::string& name, const png_io::IndexedImage& image) const {
    // An empty string from png_io means success.
    ASSERT_EQ(png_io::WriteIndexed(PathOf(name), image), "");
  }

  png_io::IndexedImage ReadPng(const std::string& name) const {
    png_io::IndexedImage image;
    EXPECT_EQ(png_io::ReadIndexed(PathOf(name), image), "");
    return image;
  }
};

TEST_F(DemoPictureTest, PngPicturesGoIntoAFileAndComeBackTheSame) {
  const png_io::IndexedImage first = Bands(256, 0, false);
  const png_io::IndexedImage second = Bands(16, 9, true);
  WritePng("first.png", first);
  WritePng("second.png", second);
  // Confirms the writer kept interlacing, so decoding an interlaced PNG really is exercised.
  ASSERT_TRUE(ReadPng("second.png").interlaced);
  // auto lets the tool choose a format for each picture; plain.dat holds only the second picture,
  // in format 3.
  ASSERT_EQ(Run("encode pictures.dat --format auto first.png second.png").code, 0);
  ASSERT_EQ(Run("encode plain.dat --format 3 second.png").code, 0);

  const Outcome info = Run("info pictures.dat");
  EXPECT_EQ(info.code, 0);
  // One header line and one line per picture, with picture 0 at offset 0. Both pictures carry a
  // palette, so ' yes ' occurs twice.
  EXPECT_EQ(info.out.substr(0, info.out.find('\n')), "index    offset format  key palette   bytes");
  EXPECT_NE(info.out.find("\n    0         0 "), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("\n    1 "), std::string::npos) << info.out;
  EXPECT_EQ(std::count(info.out.begin(), info.out.end(), '\n'), 3);
  EXPECT_NE(info.out.find(" yes "), info.out.rfind(" yes ")) << "two palettes";

  ASSERT_EQ(Run("decode pictures.dat 0 first-back.png").code, 0);
  ASSERT_EQ(Run("decode pictures.dat 1 second-back.png").code, 0);
  // plain.dat's picture takes its palette from picture 1 of pictures.dat, and grey asks for a
  // generated grey ramp.
  ASSERT_EQ(Run("decode plain.dat 0 plain-back.png --palette pictures.dat:1").code, 0);
  ASSERT_EQ(Run("decode plain.dat 0 grey.png --palette grey").code, 0);
  const png_io::IndexedImage firstBack = ReadPng("first-back.png");
  EXPECT_EQ(firstBack.pixels, first.pixels);
  EXPECT_EQ(firstBack.palette, first.palette);
  // The second picture, decoded both with its own palette and with a borrowed one, must match the
  // original pixels and first 16 entries.
  for (const char* name : {"second-back.png", "plain-back.png"}) {
    SCOPED_TRACE(name);
    const png_io::IndexedImage back = ReadPng(name);
    EXPECT_EQ(back.pixels, second.pixels);
    ASSERT_EQ(back.palette.size(), 256u) << "the entries the PNG lacked are black";
    EXPECT_TRUE(std::equal(second.palette.begin(), second.palette.end(), back.palette.begin()));
    EXPECT_EQ(back.palette[16], (std::array<std::uint8_t, 3>{0, 0, 0}));
  }
  const png_io::IndexedImage grey = ReadPng("grey.png");
  EXPECT_EQ(grey.palette[255], (std::array<std::uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ(grey.palette[128], (std::array<std::uint8_t, 3>{130, 130, 130}));
}

TEST_F(DemoPictureTest, BadInputEndsWithAMessageAndACode) {
  WritePng("picture.png", Bands(256, 0, false));
  // Three copies of one picture in format 8; the file is then cut short.
  ASSERT_EQ(Run("encode three.dat --format 8 picture.png picture.png picture.png").code, 0);
  const std::string three = Read("three.dat");
  // Dropping the last 100 bytes leaves picture 2 incomplete, as the cases below expect.
  std::ofstream(PathOf("cut.dat"), std::ios::binary) << three.substr(0, three.size() - 100);
  WritePng("small.png", png_io::IndexedImage{.width = 32,
                                             .height = 20,
                                             .pixels = std::vector<std::uint8_t>(640, 0),
                                             .palette = {{0, 0, 0}}});
  ASSERT_EQ(
      png_io::WriteRgb(
          PathOf("rgb.png"),
          {.width = 320, .height = 200, .pixels = std::vector<std::uint8_t>(320 * 200 * 3, 9)}),
      "");
  std::ofstream(PathOf("text.png")) << "not a picture";
  struct Case {
    const char* arguments;
    int code;
    std::string message;
  };
  // Code 1 for input the tool cannot use, 2 for malformed arguments. Each message must start
  // stderr after the 'demo-picture: ' prefix.
  const Case cases[] = {
      {"encode out.dat --format 2 text.png", 1, "text.png is not a readable PNG"},
      {"encode out.dat --format 2 small.png", 1, "small.png is 32x20; a picture is 320x200"},
      {"encode out.dat --format 2 rgb.png", 1, "rgb.png is not an indexed (palette) PNG"},
      {"encode out.dat --format 10 picture.png", 2, "no picture format 10"},
      {"encode out.dat picture.png", 2, "encode takes OUT --format N|auto IN.png..."},
      {"decode three.dat 3 out.png", 1, "three.dat has 3 pictures; there is no picture 3"},
      {"decode three.dat x out.png", 2, "not a picture index: x"},
      {"decode cut.dat 2 out.png", 1, "picture 2 of cut.dat is cut short"},
      {"info cut.dat", 1, "picture 2 of cut.dat is cut short"},
      {"info missing.dat", 1, "cannot read missing.dat: No such file or directory"},
      {"decode three.dat 0 out.png --palette three.dat", 2, "--palette takes FILE:INDEX or grey"},
      {"frobnicate", 2, "unknown command or arguments: frobnicate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.code, c.code);
    // rfind at position 0 tests that stderr begins with the message.
    EXPECT_EQ(outcome.err.rfind("demo-picture: " + c.message, 0), 0u) << outcome.err;
  }
  // None of the failing encodes leaves an out.dat behind.
  EXPECT_FALSE(std::filesystem::exists(PathOf("out.dat")));
}

}  // namespace
