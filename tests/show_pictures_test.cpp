// The show's pictures as the build writes them, read back with the show's own reader: what
// each scene needs from its file, and the same bytes on every run.

#include "tools/data/show_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "fx/tables.h"
#include "gfx/palette.h"
#include "picture/picture_file.h"
#include "picture/picture_format.h"
#include "tests/support/picture_machine.h"

namespace {

struct ReadPicture {
  std::array<std::uint8_t, FrameSize> pixels;
  std::optional<Palette> palette;
  int format;

  int At(int x, int y) const { return pixels[y * FrameWidth + x]; }
};

std::vector<std::uint8_t> BuiltFile(const std::string& name) {
  std::ifstream in(std::string(SHOW_DATA_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::array<int, 3> Entry(const Palette& palette, int index) {
  return {palette[index * 3], palette[index * 3 + 1], palette[index * 3 + 2]};
}

class ShowPictures : public PictureMachine {
 protected:
  // The first `count` pictures of the built file, decoded as the scenes decode them; the
  // file must end right after them.
  std::vector<ReadPicture> Read(const std::string& name, int count) {
    const std::vector<std::uint8_t> bytes = BuiltFile(name);
    WriteData(name, bytes);
    OpenPictureFile(name, 1);
    Palette untouched;
    untouched.fill(1);
    std::vector<ReadPicture> pictures;
    for (int i = 0; i < count; ++i) {
      const long start = PictureFilePosition(1);
      TargetPalette = untouched;
      DecodePicture(Buffer0, 1);
      ReadPicture& picture = pictures.emplace_back();
      std::copy(Buffer0, Buffer0 + FrameSize, picture.pixels.begin());
      if (TargetPalette != untouched) picture.palette = TargetPalette;
      picture.format = start + 3 < static_cast<long>(bytes.size()) ? bytes[start + 3] : -1;
    }
    EXPECT_EQ(PictureFilePosition(1), static_cast<long>(bytes.size()))
        << name << " does not end after the pictures its scenes read";
    ClosePictureFile(1);
    return pictures;
  }
};

TEST_F(ShowPictures, PalettesAreTheOnesTheScenesNeed) {
  // Without palettes in the montage the truth cards fade to the title ramp.
  for (const ReadPicture& picture : Read("data.000", 20)) EXPECT_FALSE(picture.palette);
  const std::vector<ReadPicture> stills = Read("data.003", 4);
  for (int i = 1; i < 4; ++i) {
    ASSERT_TRUE(stills[i].palette) << "picture " << i + 1;
    // Black bars, margins and the pause before the greetings show entry 0.
    EXPECT_EQ(Entry(*stills[i].palette, 0), (std::array<int, 3>{0, 0, 0})) << i + 1;
  }
  for (const ReadPicture& picture : Read("data.001", 20)) {
    if (picture.palette) {
      EXPECT_EQ(*picture.palette, TitleRamp);  // the palette they are shown in
    }
  }
}

TEST_F(ShowPictures, GreetingsPaletteCyclesSmoothlyThroughAllEntries) {
  const Palette palette = Read("data.003", 4)[2].palette.value();
  EXPECT_EQ(Entry(palette, 255), (std::array<int, 3>{0, 0, 0}));  // the scene forces it black
  for (int i = 0; i < 256; ++i) {
    const auto a = Entry(palette, i), b = Entry(palette, (i + 1) % 256);
    for (int c = 0; c < 3; ++c) EXPECT_LE(std::abs(a[c] - b[c]), 4) << "entry " << i;
  }
}

TEST_F(ShowPictures, BackgroundsThatShowThroughAreZero) {
  // The montage flashes entry 0; the trails of the phong animation see through it.
  for (const char* name : {"data.000", "data.001"}) {
    for (const ReadPicture& picture : Read(name, 20)) {
      for (int x = 0; x < FrameWidth; ++x) {
        ASSERT_EQ(picture.At(x, 0), 0) << name;
        ASSERT_EQ(picture.At(x, FrameHeight - 1), 0) << name;
      }
      for (int y = 0; y < FrameHeight; ++y) {
        ASSERT_EQ(picture.At(0, y), 0) << name;
        ASSERT_EQ(picture.At(FrameWidth - 1, y), 0) << name;
      }
      EXPECT_GT(std::count(picture.pixels.begin(), picture.pixels.end(), 0), FrameSize / 3);
    }
  }
}

TEST_F(ShowPictures, MontageStaysDarkUnderItsWords) {
  // The words are drawn in indices 47..75 on rows 70..85.
  for (const ReadPicture& picture : Read("data.000", 20)) {
    for (int y = 70; y <= 85; ++y) {
      for (int x = 0; x < FrameWidth; ++x) ASSERT_LE(picture.At(x, y), 32) << x << "," << y;
    }
  }
}

TEST_F(ShowPictures, PhongHighlightReachesWhite) {
  for (const ReadPicture& picture : Read("data.001", 20)) {
    EXPECT_GE(*std::max_element(picture.pixels.begin(), picture.pixels.end()), 250);
  }
}

TEST_F(ShowPictures, MirrorMorphPictureChangesOnlyWhereTheSceneMorphs) {
  // Mean difference between the picture and its mirror image, inside the morph region
  // (columns 72..246, rows 10..194) and outside it.
  const ReadPicture picture = Read("data.003", 4).front();
  long inside = 0, outside = 0, insideCount = 0, outsideCount = 0;
  for (int y = 0; y < FrameHeight; ++y) {
    for (int x = 0; x < FrameWidth; ++x) {
      const int difference = std::abs(picture.At(x, y) - picture.At(FrameWidth - 1 - x, y));
      const bool morphs = x >= 72 && x <= 246 && y >= 10 && y <= 194;
      (morphs ? inside : outside) += difference;
      ++(morphs ? insideCount : outsideCount);
    }
  }
  EXPECT_GT(inside / insideCount, 16);   // the pear and the apple trade places
  EXPECT_LT(outside / outsideCount, 4);  // grain only: no seam at the region's edge
}

TEST_F(ShowPictures, AllTenFormatsAppear) {
  std::set<int> formats;
  for (const auto& [name, count] : {std::pair{"data.000", 20}, {"data.001", 20}, {"data.003", 4}}) {
    for (const ReadPicture& picture : Read(name, count)) {
      EXPECT_EQ(FormatHasPalette(picture.format), picture.palette.has_value()) << name;
      formats.insert(picture.format);
    }
  }
  EXPECT_EQ(formats, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(ShowPictureGeneration, IsTheSameOnEveryRun) {
  // The build wrote the files in a run of its own.
  for (const PictureFile& file : ShowPictureFiles()) {
    EXPECT_EQ(EncodePictureFile(file), BuiltFile(file.name)) << file.name;
  }
}

}  // namespace
