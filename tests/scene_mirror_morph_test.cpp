#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "picture/picture_file.h"
#include "scenes/scenes.h"
#include "show/music_sync.h"
#include "tests/support/scene_machine.h"
#include "tests/support/test_songs.h"

namespace {

int At(int x, int y) {
  return y * FrameWidth + x;
}

bool InMorphRegion(int x, int y) {
  return x >= 72 && x <= 246 && y >= 10 && y <= 194;
}

// The upright picture: 200 on the left half, 0 on the right, so that the mirror starts
// every pixel of the region 200 away from it. Column 100 of row 50 faces 0 with 255, and
// row 60 holds two pixels whose mirrors lie within 1 of them.
picture_codec::Picture Upright() {
  picture_codec::Picture picture;
  for (int y = 0; y < FrameHeight; ++y) {
    for (int x = 0; x < FrameWidth; ++x) picture.pixels[At(x, y)] = x < 160 ? 200 : 0;
  }
  picture.pixels[At(100, 50)] = 255;
  picture.pixels[At(120, 60)] = 101;
  picture.pixels[At(199, 60)] = 100;
  picture.palette.emplace();
  for (int e = 0; e < 256; ++e) (*picture.palette)[3 * e] = 63;  // never shown
  return picture;
}

Frame Mirror(const picture_codec::Picture& picture) {
  Frame mirror(FrameSize);
  for (int y = 0; y < FrameHeight; ++y) {
    for (int x = 0; x < FrameWidth; ++x) mirror[At(x, y)] = picture.pixels[At(319 - x, y)];
  }
  return mirror;
}

Palette ExpectedGreys() {
  Palette ramp;
  for (int i = 0; i < 768; ++i) ramp[i] = static_cast<std::uint8_t>(i / 3 / 4);
  return ramp;
}

class MirrorMorphTest : public SceneMachine {
 protected:
  struct Seen {
    int rising, falling, restingHigh, restingLow;  // the four pixels of rows 50 and 60
    bool greyRamp;
  };

  // Rows of 10 ms. data.003 holds the upright picture and a flat one after it.
  void Start(std::vector<std::uint8_t> orders) {
    StartScenes(test_songs::Silent(std::move(orders)));
    picture_codec::Picture second;
    second.pixels.fill(77);
    WritePictures("data.003", {upright_, second});
    machine().OnFrame([this] {
      seen_.push_back({Screen[At(100, 50)], Screen[At(219, 50)], Screen[At(120, 60)],
                       Screen[At(199, 60)], machine().Dac() == ExpectedGreys()});
    });
  }

  const picture_codec::Picture upright_ = Upright();
  const Frame mirror_ = Mirror(upright_);
  std::vector<Seen> seen_;
};

TEST_F(MirrorMorphTest, RegionMovesTwoAFrameToRestWithinOneOfTheUprightPicture) {
  Start({0, 0, 0, 0});  // no position 4: the frame limit ends the morph
  PlayMirrorMorph();

  ASSERT_EQ(seen_.size(), 128u);
  for (std::size_t m = 0; m < seen_.size(); ++m) {
    const int steps = static_cast<int>(m) + 1;
    EXPECT_EQ(seen_[m].rising, std::min(2 * steps, 254)) << "frame " << m;
    EXPECT_EQ(seen_[m].falling, std::max(255 - 2 * steps, 1)) << "frame " << m;
    EXPECT_EQ(seen_[m].restingHigh, 100) << "frame " << m;
    EXPECT_EQ(seen_[m].restingLow, 101) << "frame " << m;
    EXPECT_TRUE(seen_[m].greyRamp) << "frame " << m;
  }
  for (int y = 0; y < FrameHeight; ++y) {
    for (int x = 0; x < FrameWidth; ++x) {
      const int p = At(x, y), shown = Buffer2[p];
      if (InMorphRegion(x, y)) {
        ASSERT_LE(std::abs(shown - upright_.pixels[p]), 1) << x << ", " << y;
      } else {
        ASSERT_EQ(shown, mirror_[p]) << x << ", " << y;
      }
    }
  }
  // The seam: column 71 keeps the mirror, column 72 took the upright picture.
  EXPECT_EQ(Buffer2[At(71, 100)], 0);
  EXPECT_EQ(Buffer2[At(72, 100)], 200);

  // What the rotozoomer and the picture set find.
  EXPECT_EQ(machine().Dac(), Flat(0));
  EXPECT_EQ(CurrentPalette, Flat(0));
  EXPECT_EQ(TargetPalette, ExpectedGreys());
  EXPECT_TRUE(std::equal(upright_.pixels.begin(), upright_.pixels.end(), Buffer0));
  EXPECT_TRUE(FrameOf(Buffer1) == mirror_);
  EXPECT_TRUE(FrameOf(Buffer3) == Frame(FrameSize, 0));
  EXPECT_EQ(PictureFilePosition(2),
            static_cast<long>(picture_codec::EncodeSmallest(upright_).size()));
  DecodePicture(Buffer5, 2);
  EXPECT_TRUE(FrameOf(Buffer5) == Frame(FrameSize, 77));
}

TEST_F(MirrorMorphTest, EndMarkStopsTheMorphHalfWay) {
  // Position 4 reaches row 48 eight frames into the morph.
  Start({0, 0, 0, 0, 0});
  PlayMirrorMorph();
  ASSERT_EQ(seen_.size(), 8u);
  EXPECT_EQ(MusicInfo->Position, 4);
  EXPECT_GE(MusicInfo->Row, 48);
  EXPECT_EQ(Buffer2[At(100, 50)], 16);
  EXPECT_EQ(Buffer2[At(72, 100)], 16);
  EXPECT_EQ(Buffer2[At(246, 100)], 200 - 16);
  EXPECT_EQ(machine().Dac(), Flat(0));
}

TEST_F(MirrorMorphTest, MissingFileEndsWithTheFileError) {
  Start({0});
  std::filesystem::remove(dataDirectory() / "data.003");
  const auto exit = ExitOf(PlayMirrorMorph);
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->code, 2);
  EXPECT_EQ(exit->line, "Runtime error 2: data.003: No such file or directory");
}

}  // namespace
