#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "fx/tables.h"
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

class WordMontageTest : public SceneMachine {
 protected:
  struct Seen {
    int picture;  // its number in the file, read from its middle
    Frame ink;    // the text colours on the screen, everything else 0
    int flash;    // red of DAC entry 0
    MusicInformation poll;
  };

  // data.000: picture n (from 1) all of value n + 1, which the blur settles at n, below
  // the text colours.
  void Start(const s3m::Song& song, VirtualOptions options = {}) {
    StartScenes(song, options);
    std::vector<picture_codec::Picture> pictures(20);
    for (int i = 0; i < 20; ++i) pictures[i].pixels.fill(static_cast<std::uint8_t>(i + 2));
    WritePictures("data.000", pictures);
    ShowPalette(TitleRamp);
    machine().OnFrame([this] {
      Frame ink = FrameOf(Screen);
      for (std::uint8_t& p : ink) p = p >= FirstTextColour ? p : 0;
      seen_.push_back({Screen[150 * FrameWidth + 160], std::move(ink), machine().Dac()[0],
                       MusicInfo != nullptr ? *MusicInfo : MusicInformation{}});
    });
  }

  // Picture k of the scene carries picture k mod 20 of the file, its word and its flash.
  void ExpectLoopingPasses() {
    for (std::size_t k = 0; k < seen_.size(); ++k) {
      EXPECT_EQ(seen_[k].picture, static_cast<int>(k % 20) + 1) << "picture " << k;
      EXPECT_TRUE(seen_[k].ink == TextFrame({Words[k % 20]})) << "picture " << k;
      EXPECT_EQ(seen_[k].flash, FlashCycle[k % 7]) << "picture " << k;
    }
  }

  std::vector<Seen> seen_;
};

TEST_F(WordMontageTest, EndsAfterThePictureOnWhichTheMarkIsFirstSeen) {
  // Rows of 10 ms, a picture every 50 ms: the poll after picture 23 is the first in
  // position 1 at row 48 or later, in the second pass.
  Start(test_songs::Silent({0, 0, 0}));
  PlayWordMontage();
  ASSERT_EQ(seen_.size(), 23u);
  ExpectLoopingPasses();
  EXPECT_EQ(seen_[22].poll.Position, 1);  // the poll before the last picture
  EXPECT_LT(seen_[22].poll.Row, 48);
  EXPECT_EQ(MusicInfo->Position, 1);
  EXPECT_GE(MusicInfo->Row, 48);
  EXPECT_NEAR(Seconds(machine().Now()), 23 * 0.050, 1e-9);
  EXPECT_TRUE(LeaveFlag);
  EXPECT_EQ(FrameIndex, 19);
  EXPECT_EQ(PictureSlots[1].file, nullptr);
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
