#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "fx/tables.h"
#include "gfx/palette.h"
#include "picture/picture_file.h"
#include "scenes/scenes.h"
#include "show/music_sync.h"
#include "show/scene_state.h"
#include "tests/support/scene_machine.h"
#include "tests/support/test_songs.h"

namespace {

// The word of each picture of a pass.
const std::array<TextAt, 20> Words = {{
    {5, 70, "     todellisuus"},       {5, 70, "     todellisuus"},
    {0, 70, "    on todellisuus"},     {5, 70, "    mikä on totta"},
    {5, 70, "    voiko luottaa"},      {0, 70, "        epäile"},
    {0, 70, "      valehtelua"},       {0, 70, "       vastusta"},
    {0, 70, "        pelkää"},         {0, 70, "   älä usko kaikkea"},
    {0, 70, "voit uskoa vain yhteen"}, {0, 70, "   vain yksi totuus"},
    {5, 70, "    mikä on totta"},      {5, 70, "    voiko luottaa"},
    {0, 70, "        epäile"},         {0, 70, "      valehtelua"},
    {0, 70, "       vastusta"},        {0, 70, "        pelkää"},
    {0, 70, "   älä usko kaikkea"},    {0, 70, "voit uskoa vain yhteen"},
}};

// Red of palette entry 0 on the pictures of one flash cycle.
constexpr std::array<int, 7> FlashCycle = {63, 42, 21, 0, 0, 0, 0};

constexpr int FirstTextColour = 47;

// The palette stored with picture n of data.000: never shown, and the last one read is
// left in TargetPalette for the truth cards.
Palette PicturePalette(int n) {
  Palette palette;
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>((i + 7 * n) % 64);
  return palette;
}

class WordMontageTest : public SceneMachine {
 protected:
  struct Seen {
    int picture;  // its number in the file, read from its middle
    Frame ink;    // the text colours on the screen, everything else 0
    int flash;    // red of DAC entry 0
    bool rampBesideEntry0;
    MusicInformation poll;
  };

  // data.000: picture n (from 1) all of value n + 1, which the blur settles at n, below
  // the text colours, with a palette of its own.
  void Start(const s3m::Song& song, VirtualOptions options = {}) {
    StartScenes(song, options);
    std::vector<picture_codec::Picture> pictures(20);
    for (int i = 0; i < 20; ++i) {
      pictures[i].pixels.fill(static_cast<std::uint8_t>(i + 2));
      pictures[i].palette = PicturePalette(i + 1);
    }
    WritePictures("data.000", pictures);
    ShowPalette(TitleRamp);
    machine().OnFrame([this] {
      Frame ink = FrameOf(Screen);
      for (std::uint8_t& p : ink) p = p >= FirstTextColour ? p : 0;
      const Palette& dac = machine().Dac();
      seen_.push_back({Screen[150 * FrameWidth + 160], std::move(ink), dac[0],
                       std::equal(dac.begin() + 3, dac.end(), TitleRamp.begin() + 3),
                       MusicInfo != nullptr ? *MusicInfo : MusicInformation{}});
    });
  }

  // Picture k of the scene carries picture k mod 20 of the file, its word and its flash,
  // in the title ramp.
  void ExpectLoopingPasses() {
    for (std::size_t k = 0; k < seen_.size(); ++k) {
      EXPECT_EQ(seen_[k].picture, static_cast<int>(k % 20) + 1) << "picture " << k;
      EXPECT_TRUE(seen_[k].ink == TextFrame({Words[k % 20]})) << "picture " << k;
      EXPECT_EQ(seen_[k].flash, FlashCycle[k % 7]) << "picture " << k;
      EXPECT_TRUE(seen_[k].rampBesideEntry0) << "picture " << k;
    }
  }

  std::vector<Seen> seen_;
};

TEST_F(WordMontageTest, EndsAfterThePictureOnWhichTheMarkIsFirstSeen) {
  struct Case {
    const char* name;
    s3m::Song song;
    std::size_t pictures;
    int rowBefore, rowAtEnd;  // as the last two polls saw them in position 1
  };
  // Rows of 10 ms, a picture every 50 ms: the poll after picture 23, in the second pass, is
  // the first in position 1 at row 48 or later; slower rows from row 46 let the polls see
  // row 47 and then row 48 itself.
  s3m::Song exact = test_songs::Silent({0, 0, 0});
  test_songs::SlowDownAt(exact, 1, 46, 4);
  const Case cases[] = {
      {"rows of 10 ms", test_songs::Silent({0, 0, 0}), 23, 45, 50},
      {"a poll on row 47, the next on row 48", exact, 24, 47, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen_.clear();
    Start(c.song);
    PlayWordMontage();
    ASSERT_EQ(seen_.size(), c.pictures);
    ExpectLoopingPasses();
    const MusicInformation before = seen_.back().poll;  // the poll before the last picture
    EXPECT_EQ(before.Position, 1);
    EXPECT_EQ(before.Row, c.rowBefore);
    EXPECT_EQ(MusicInfo->Position, 1);
    EXPECT_EQ(MusicInfo->Row, c.rowAtEnd);
    EXPECT_NEAR(Seconds(machine().Now()), c.pictures * 0.050, 1e-9);
    EXPECT_TRUE(LeaveFlag);
    EXPECT_EQ(FrameIndex, 19);
    EXPECT_EQ(PictureSlots[1].file, nullptr);
    EXPECT_EQ(TargetPalette, PicturePalette(static_cast<int>((c.pictures - 1) % 20) + 1));
  }
}

TEST_F(WordMontageTest, MarkIsOnlyInPositionOneAndWithoutItThePassesLoopOn) {
  // Position 1 breaks after row 40; positions 0 and 2 reach row 63, and the song repeats.
  Start(test_songs::PositionRows({64, 41, 64}), {.escAt = 4 * TicksPerSecond});
  const auto exit = ExitOf(PlayWordMontage);
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->code, 0);
  EXPECT_EQ(machine().Console(), std::string(LoadingLine) + FarewellLine);
  EXPECT_EQ(seen_.size(), 80u);
  ExpectLoopingPasses();
  int lateRowsSeen = 0;
  for (const Seen& s : seen_) {
    if (s.poll.Row >= 48) {
      EXPECT_NE(s.poll.Position, 1);
      ++lateRowsSeen;
    }
  }
  EXPECT_GT(lateRowsSeen, 10);
}

TEST_F(WordMontageTest, MissingFileEndsWithTheFileError) {
  Start(test_songs::Silent({0}));
  std::filesystem::remove(dataDirectory() / "data.000");
  const auto exit = ExitOf(PlayWordMontage);
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->code, 2);
  EXPECT_EQ(exit->line, "Runtime error 2: data.000: No such file or directory");
  EXPECT_TRUE(seen_.empty());
}

}  // namespace
