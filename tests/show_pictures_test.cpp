// The show's pictures: what each scene reads from its file, and the same bytes on every run.

#include "tools/data/show_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace {

const std::vector<PictureFile>& Files() {
  static const std::vector<PictureFile> files = ShowPictureFiles();
  return files;
}

const PictureFile& File(const std::string& name) {
  for (const PictureFile& file : Files()) {
    if (file.name == name) return file;
  }
  throw std::runtime_error("no " + name);
}

int Pixel(const Picture& picture, int x, int y) {
  return picture.pixels[y * 320 + x];
}

std::array<int, 3> Entry(const PaletteLevels& palette, int index) {
  return {palette[index * 3], palette[index * 3 + 1], palette[index * 3 + 2]};
}

TEST(ShowPictures, EachFileHoldsThePicturesItsScenesRead) {
  const std::vector<std::pair<std::string, std::size_t>> counts{
      {"data.000", 20}, {"data.001", 20}, {"data.003", 4}};
  ASSERT_EQ(Files().size(), counts.size());
  for (const auto& [name, count] : counts) {
    EXPECT_EQ(File(name).pictures.size(), count) << name;
    EXPECT_EQ(File(name).formats.size(), count) << name;
  }
}

TEST(ShowPictures, PalettesAreTheOnesTheScenesNeed) {
  // Without palettes in the montage the truth cards fade to the title ramp.
  for (const Picture& picture : File("data.000").pictures) EXPECT_FALSE(picture.palette);
  const std::vector<Picture>& stills = File("data.003").pictures;
  for (int i = 1; i < 4; ++i) {
    ASSERT_TRUE(stills[i].palette) << "picture " << i + 1;
    // Black bars, margins and the pause before the greetings show entry 0.
    EXPECT_EQ(Entry(*stills[i].palette, 0), (std::array<int, 3>{0, 0, 0})) << "picture " << i + 1;
  }
  for (const PictureFile& file : Files()) {
    for (const Picture& picture : file.pictures) {
      if (!picture.palette) continue;
      EXPECT_TRUE(std::all_of(picture.palette->begin(), picture.palette->end(),
                              [](std::uint8_t level) { return level <= 63; }))
          << file.name;
    }
  }
}

TEST(ShowPictures, GreetingsPaletteCyclesSmoothlyThroughAllEntries) {
  const PaletteLevels& palette = *File("data.003").pictures[2].palette;
  EXPECT_EQ(Entry(palette, 255), (std::array<int, 3>{0, 0, 0}));  // the scene forces it black
  for (int i = 0; i < 256; ++i) {
    const auto a = Entry(palette, i), b = Entry(palette, (i + 1) % 256);
    for (int c = 0; c < 3; ++c) EXPECT_LE(std::abs(a[c] - b[c]), 4) << "entry " << i;
  }
}

TEST(ShowPictures, BackgroundsThatShowThroughAreZero) {
  // The montage flashes entry 0; the trails of the phong animation see through it.
  for (const char* name : {"data.000", "data.001"}) {
    for (const Picture& picture : File(name).pictures) {
      for (int x = 0; x < 320; ++x) {
        ASSERT_EQ(Pixel(picture, x, 0), 0) << name;
        ASSERT_EQ(Pixel(picture, x, 199), 0) << name;
      }
      for (int y = 0; y < 200; ++y) {
        ASSERT_EQ(Pixel(picture, 0, y), 0) << name;
        ASSERT_EQ(Pixel(picture, 319, y), 0) << name;
      }
      const auto zeros = std::count(picture.pixels.begin(), picture.pixels.end(), 0);
      EXPECT_GT(zeros, 64000 / 3) << name;
    }
  }
}

TEST(ShowPictures, MontageStaysDarkUnderItsWords) {
  // The words are drawn in indices 47..75 on rows 70..85.
  for (const Picture& picture : File("data.000").pictures) {
    for (int y = 70; y <= 85; ++y) {
      for (int x = 0; x < 320; ++x) ASSERT_LE(Pixel(picture, x, y), 32) << x << "," << y;
    }
  }
}

TEST(ShowPictures, PhongHighlightReachesWhite) {
  for (const Picture& picture : File("data.001").pictures) {
    EXPECT_GE(*std::max_element(picture.pixels.begin(), picture.pixels.end()), 250);
  }
}

TEST(ShowPictures, MirrorMorphPictureChangesOnlyWhereTheSceneMorphs) {
  // Mean difference between the picture and its mirror image, inside the morph region
  // (columns 72..246, rows 10..194) and outside it.
  const Picture& picture = File("data.003").pictures[0];
  long inside = 0, outside = 0, insideCount = 0, outsideCount = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int difference = std::abs(Pixel(picture, x, y) - Pixel(picture, 319 - x, y));
      const bool morphs = x >= 72 && x <= 246 && y >= 10 && y <= 194;
      (morphs ? inside : outside) += difference;
      ++(morphs ? insideCount : outsideCount);
    }
  }
  EXPECT_GT(inside / insideCount, 16);   // the pear and the apple trade places
  EXPECT_LT(outside / outsideCount, 4);  // grain only: no seam at the region's edge
}

TEST(ShowPictures, AllTenFormatsAppear) {
  std::set<int> formats;
  for (const PictureFile& file : Files()) {
    for (std::size_t i = 0; i < file.pictures.size(); ++i) {
      const int format = file.formats[i];
      const bool palette = format <= 1 || format == 4 || format == 5 || format == 8;
      EXPECT_EQ(palette, file.pictures[i].palette.has_value()) << file.name << " " << i;
      formats.insert(format);
    }
  }
  EXPECT_EQ(formats, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(ShowPictures, GenerationIsTheSameOnEveryRun) {
  const std::vector<PictureFile> again = ShowPictureFiles();
  ASSERT_EQ(again.size(), Files().size());
  for (std::size_t f = 0; f < again.size(); ++f) {
    EXPECT_EQ(EncodePictureFile(again[f]), EncodePictureFile(Files()[f])) << again[f].name;
  }
}

}  // namespace
