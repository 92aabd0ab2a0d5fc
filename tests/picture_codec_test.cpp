/*
 * Checks the picture encoder against the decoder it writes for. The run planner's byte counts are
 * compared with an exhaustive search built from the decoder's own run-length functions; every
 * format's output is decoded back into a buffer and compared pixel by pixel, along with the
 * palette it sets. EncodeSmallest must match the smallest of the formats that agree with the
 * picture on having a palette, and impossible requests must throw.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "gfx/palette.h"
#include "picture/picture_format.h"
#include "tests/support/picture_machine.h"
#include "tools/picture/encoder.h"
#include "tools/picture/run_plan.h"

namespace {

using picture_codec::CheapestPlan;
using picture_codec::RunRule;

// Half of int's maximum, so adding two of them, as the split search below does, cannot overflow.
constexpr int Unwritable = std::numeric_limits<int>::max() / 2;

// The fewest bytes for every run length up to `longest`, found by trying every code the
// decoder knows (every count of extra markers, every length byte) and every split.
std::vector<int> FewestBytesByTrial(PixelCoding coding, std::uint8_t key, std::uint8_t value,
                                    int longest) {
  // oneCode[n]: the fewest bytes of a single code that stores exactly n pixels.
  std::vector<int> oneCode(longest + 1, Unwritable);
  // Keeps the smallest byte count seen and drops lengths of 0 or past `longest`.
  auto offer = [&](int length, int bytes) {
    if (length >= 1 && length <= longest) oneCode[length] = std::min(oneCode[length], bytes);
  };
  if (coding == PixelCoding::MarkerRuns) {
    // A pixel that is not the key is a one-byte literal.
    if (value != key) offer(1, 1);
    // Bounds the extra markers tried; with key 0 an extra marker adds no pixels (0,0,5,7 stores
    // the same 9 as 0,5,7 in the file tests), so none or one is enough.
    const int mostExtras = key == 0 ? 1 : longest / key + 1;
    for (int extras = 0; extras <= mostExtras; ++extras) {
      for (int lengthByte = 0; lengthByte <= 255; ++lengthByte) {
        if (lengthByte == key) continue;
        // A marker code costs the marker, the length byte and the value, three bytes, plus one for
        // each extra marker.
        offer(MarkerRunLength(extras, key, static_cast<std::uint8_t>(lengthByte), value),
              3 + extras);
      }
    }
  } else {
    // In threshold coding, bytes below the key are literal pixels, and a byte at or above it
    // starts a two-byte run whose length also depends on the value.
    if (value < key) offer(1, 1);
    for (int lengthByte = key; lengthByte <= 255; ++lengthByte) {
      offer(ThresholdRunLength(static_cast<std::uint8_t>(lengthByte), key, value), 2);
    }
  }
  // Cheapest split of a run into consecutive codes: fewest[n] is the minimum over the first code's
  // length f of oneCode[f] + fewest[n - f], and it stays Unwritable if no split works.
  std::vector<int> fewest(longest + 1, Unwritable);
  fewest[0] = 0;
  for (int length = 1; length <= longest; ++length) {
    for (int first = 1; first <= length; ++first) {
      fewest[length] = std::min(fewest[length], oneCode[first] + fewest[length - first]);
    }
  }
  return fewest;
}

TEST(RunPlanTest, CheapestPlanMatchesEveryWayOfWritingTheRun) {
  struct Case {
    PixelCoding coding;
    std::uint8_t key, value;
    int longest;
  };
  std::vector<Case> cases;
  for (int key : {0, 1, 2, 26, 85, 86, 87, 88, 127, 128, 129, 200, 253, 254, 255}) {
    const auto k = static_cast<std::uint8_t>(key);
    // The split search costs about longest² steps, so only three keys are taken out to 2600
    // pixels.
    const int longest = key == 1 || key == 87 || key == 254 ? 2600 : 900;
    // For each key the marker coding is tried with the key's own value and with a neighbour that
    // differs in its low bit.
    cases.push_back({PixelCoding::MarkerRuns, k, k, longest});
    cases.push_back({PixelCoding::MarkerRuns, k, static_cast<std::uint8_t>(key ^ 1), longest});
    cases.push_back({PixelCoding::ThresholdRuns, k, static_cast<std::uint8_t>(key / 2), longest});
    cases.push_back(
        {PixelCoding::ThresholdRuns, k, static_cast<std::uint8_t>(255 - key / 4), longest});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.coding == PixelCoding::MarkerRuns ? "marker " : "threshold ") << int(c.key)
                 << ", value " << int(c.value));
    const std::vector<int> fewest = FewestBytesByTrial(c.coding, c.key, c.value, c.longest);
    const RunRule rule = c.coding == PixelCoding::MarkerRuns
                             ? picture_codec::MarkerRule(c.key, c.value)
                             : picture_codec::ThresholdRule(c.key, c.value);
    for (int length = 1; length <= c.longest; ++length) {
      const auto plan = CheapestPlan(rule, length);
      // A run that no codes can store must give no plan; any other must give exactly the fewest
      // bytes the trial found.
      ASSERT_EQ(plan ? plan->bytes : Unwritable, fewest[length]) << "length " << length;
    }
  }
}

struct NamedPicture {
  std::string name;
  picture_codec::Picture picture;
};

// Pictures that reach every corner of the codings: runs far longer than one code, runs
// and single pixels of the winning key's own value (the stripes, the noise), noise.
std::vector<NamedPicture> TestPictures() {
  std::vector<NamedPicture> pictures(5);
  pictures[0].name = "one colour";
  pictures[0].picture.pixels.fill(200);
  pictures[1].name = "long runs of every value";
  // Lengths around one and two codes' reach and far beyond; run * 37 steps through all 256 values,
  // since 37 is odd.
  const int lengths[] = {1, 2, 3, 4, 5, 200, 258, 259, 260, 515, 700, 3001};
  for (int n = 0, run = 0; n < FrameSize; ++run) {
    for (int i = 0; i < lengths[run % 12] && n < FrameSize; ++i) {
      pictures[1].picture.pixels[n++] = static_cast<std::uint8_t>(run * 37);
    }
  }
  pictures[2].name = "stripes down the columns";
  for (int n = 0; n < FrameSize; ++n) {
    // Constant down each column, so formats in column order see runs of 200 while rows see runs of
    // three.
    pictures[2].picture.pixels[n] = static_cast<std::uint8_t>(n % FrameWidth / 3);
  }
  // A fixed seed keeps the noise, and so every encoded size, the same from run to run.
  std::mt19937 random(11);
  pictures[3].name = "noise";
  for (auto& pixel : pictures[3].picture.pixels) pixel = static_cast<std::uint8_t>(random());
  pictures[4].name = "runs of every value with noise";
  pictures[4].picture = pictures[1].picture;
  // Overwrites pixels at random gaps of 1 to 90, breaking the long runs.
  for (int n = 0; n < FrameSize; n += 1 + static_cast<int>(random() % 90)) {
    pictures[4].picture.pixels[n] = static_cast<std::uint8_t>(random());
  }
  for (NamedPicture& p : pictures) {
    p.picture.palette.emplace();
    for (int i = 0; i < PaletteBytes; ++i)
      (*p.picture.palette)[i] = static_cast<std::uint8_t>(i * 7 % 64);
  }
  return pictures;
}

class PictureCodecTest : public PictureMachine {};

TEST_F(PictureCodecTest, EveryFormatDecodesToThePictureItWasMadeFrom) {
  for (const NamedPicture& p : TestPictures()) {
    for (int format = 0; format < PictureFormatCount; ++format) {
      SCOPED_TRACE(testing::Message() << p.name << ", format " << format);
      const std::vector<std::uint8_t> coded = picture_codec::Encode(p.picture, format);
      EXPECT_EQ(coded[PictureHeaderSize - 1], format);
      std::fill(Buffer0, Buffer0 + BlockSize, 0xEE);
      TargetPalette.fill(0);
      // Three bytes follow the picture, so the decoder must find the end itself and take exactly
      // the encoded size.
      EXPECT_EQ(DecodeFirstPicture(coded + Bytes{1, 2, 3}, Buffer0),
                static_cast<long>(coded.size()));
      EXPECT_TRUE(std::equal(p.picture.pixels.begin(), p.picture.pixels.end(), Buffer0));
      // Buffer0 is filled with 0xEE past the frame, and the byte just after the frame must still
      // hold it.
      EXPECT_EQ(Buffer0[FrameSize], 0xEE);
      // The target palette is zeroed first, so it matches the picture's only if the format wrote
      // it.
      EXPECT_EQ(TargetPalette == *p.picture.palette, FormatHasPalette(format));
    }
  }
}

TEST_F(PictureCodecTest, SmallestTakesTheSmallestFormatThatFitsThePalette) {
  for (NamedPicture& p : TestPictures()) {
    // With a palette first: reset() changes p, so the case without one has to come second.
    for (bool palette : {true, false}) {
      SCOPED_TRACE(p.name + (palette ? " with a palette" : " without"));
      if (!palette) p.picture.palette.reset();
      std::size_t smallest = SIZE_MAX;
      for (int format = 0; format < PictureFormatCount; ++format) {
        if (FormatHasPalette(format) == palette) {
          smallest = std::min(smallest, picture_codec::Encode(p.picture, format).size());
        }
      }
      const std::vector<std::uint8_t> coded = picture_codec::EncodeSmallest(p.picture);
      EXPECT_EQ(coded.size(), smallest);
      EXPECT_EQ(FormatHasPalette(coded[PictureHeaderSize - 1]), palette);
    }
  }
}

TEST(PictureEncoderTest, RefusesWhatNoFileCanHold) {
  picture_codec::Picture picture;
  // Formats 10 and -1 lie outside the formats there are, and format 5 is refused for a picture
  // with no palette.
  EXPECT_THROW(picture_codec::Encode(picture, 10), std::invalid_argument);
  EXPECT_THROW(picture_codec::Encode(picture, -1), std::invalid_argument);
  EXPECT_THROW(picture_codec::Encode(picture, 5), std::invalid_argument) << "no palette";
  picture.palette.emplace();
  (*picture.palette)[767] = 64;
  // 64 does not fit the six bits a palette level has.
  EXPECT_THROW(picture_codec::Encode(picture, 8), std::invalid_argument) << "level 64";
  // 4 header bytes and 64000 pixels, with the palette left out.
  EXPECT_EQ(picture_codec::Encode(picture, 9).size(), 64004u) << "no palette is written";
}

}  // namespace
