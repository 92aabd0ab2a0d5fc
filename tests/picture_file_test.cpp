/*
 * Builds picture files byte by byte and decodes them, either with DecodeFirstPicture from bytes or
 * through numbered slots opened with OpenPictureFile or OpenPictureBytes, read with DecodePicture
 * and closed with ClosePictureFile. The checks are the pixels in the target buffer, the target
 * palette, how many bytes each picture takes and where a slot stands. The cases cover both run
 * codings in row and column order, raw formats, lone headers, files that end early (read as bytes
 * of 26), runs longer than the frame, memory read the same as a file, and failures that end the
 * program with a runtime error line.
 */
#include "picture/picture_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "gfx/palette.h"
#include "picture/picture_format.h"
#include "tests/support/picture_machine.h"
#include "tools/picture/encoder.h"

namespace {

Bytes Repeat(std::uint8_t value, int count) {
  return Bytes(static_cast<std::size_t>(count), value);
}

Bytes Header(int format) {
  // Three letters and the format byte, the header that every picture starts with.
  return {'P', 'I', 'C', static_cast<std::uint8_t>(format)};
}

Palette Levels(int first) {
  Palette palette;
  // Each level is (first + i) mod 64, so palettes with different firsts differ in every byte and
  // stay within six bits.
  for (int i = 0; i < PaletteBytes; ++i) palette[i] = static_cast<std::uint8_t>((first + i) % 64);
  return palette;
}

// Written out here rather than taken from the decoder's own format helpers.
bool CarriesPalette(int format) {
  // Formats 0, 1, 4, 5 and 8 carry a palette; 2, 3, 6, 7 and 9 do not.
  return format == 0 || format == 1 || format == 4 || format == 5 || format == 8;
}

// A picture of format 0-7: header, key, the palette where the format has one, the codes.
Bytes Coded(int format, std::uint8_t key, const Bytes& codes) {
  // The key byte follows the header; formats 8 and 9 have none, so their cases are built by hand.
  Bytes bytes = Header(format) + Bytes{key};
  if (CarriesPalette(format)) {
    const Palette palette = Levels(0);
    bytes.insert(bytes.end(), palette.begin(), palette.end());
  }
  return bytes + codes;
}

Bytes Counting(int count) {
  Bytes bytes;
  // Values run 0-250 with period 251, which divides neither 200 nor 320, so no run forms along a
  // row or a column, and 255 never appears, so with marker key 255 each byte is a literal.
  for (int n = 0; n < count; ++n) bytes.push_back(static_cast<std::uint8_t>(n % 251));
  return bytes;
}

struct DecodeCase {
  std::string name;
  Bytes picture;
  // The bytes the decoder must consume for this picture.
  long taken;
  // Only these positions are checked; the rest of the buffer is not.
  std::vector<std::pair<int, int>> pixels;  // position, value
};

// A picture of format 0-7 that takes all its bytes.
DecodeCase Whole(std::string name, int format, std::uint8_t key, const Bytes& codes,
                 std::vector<std::pair<int, int>> pixels) {
  DecodeCase c{std::move(name), Coded(format, key, codes), 0, std::move(pixels)};
  // A whole picture takes every byte it was coded as.
  c.taken = static_cast<long>(c.picture.size());
  return c;
}

// `code` stores `count` pixels of `value` in row order; literals of `filler` complete
// the picture.
DecodeCase RunCase(std::string name, int format, std::uint8_t key, const Bytes& code,
                   std::uint8_t value, int count, std::uint8_t filler) {
  // The filler literals complete the frame; the first of them is checked at position count, right
  // after the run.
  DecodeCase c = Whole(std::move(name), format, key, code + Repeat(filler, FrameSize - count),
                       {{count, filler}});
  // With a run, its first and last pixels are checked too; a code that stores nothing adds no
  // positions.
  if (count > 0) c.pixels.insert(c.pixels.end(), {{0, value}, {count - 1, value}});
  return c;
}

class PictureFileTest : public PictureMachine {};

TEST_F(PictureFileTest, DecodesCodesAndTakesExactlyOnePicture) {
  const Palette levels = Levels(0);
  // The counts in the names fit 200 + 10 + 4 = 214 for one extra marker of 200, 5 + 4 = 9 for key
  // 0, and 255 - 192 + 3 = 66 for a threshold run of a value below the key.
  const std::vector<DecodeCase> cases = {
      RunCase("M=0: 0,5,7 stores 9 sevens", 2, 0, {0, 5, 7}, 7, 9, 1),
      RunCase("M=0: an extra marker adds nothing", 2, 0, {0, 0, 5, 7}, 7, 9, 1),
      RunCase("M=0: 0,5,0 stores 5 zeros", 2, 0, {0, 5, 0}, 0, 5, 1),
      RunCase("M=200: 200,200,10,3 stores 214 threes", 2, 200, {200, 200, 10, 3}, 3, 214, 1),
      RunCase("M=200: 200,1,200 stores one 200", 2, 200, {200, 1, 200}, 200, 1, 1),
      RunCase("M=200 with a palette", 0, 200, {200, 200, 10, 3}, 3, 214, 1),
      RunCase("T=192: 191 is one pixel", 6, 192, {191}, 191, 1, 1),
      RunCase("T=192: 192,7 stores 3 sevens", 6, 192, {192, 7}, 7, 3, 1),
      RunCase("T=192: 192,200 stores nothing", 6, 192, {192, 200}, 200, 0, 1),
      RunCase("T=192: 193,200 stores one 200", 6, 192, {193, 200}, 200, 1, 1),
      RunCase("T=192: 255,7 stores 66 sevens", 6, 192, {255, 7}, 7, 66, 1),
      RunCase("T=192 with a palette", 4, 192, {255, 7}, 7, 66, 1),
      // Column order: pixel n at (n mod 200) * 320 + n div 200.
      Whole("format 1: marker runs with a palette, in columns", 1, 200,
            Bytes{200, 200, 10, 3} + Repeat(1, FrameSize - 214),
            {{0, 3}, {320, 3}, {63680, 3}, {1, 3}, {4161, 3}, {4481, 1}, {214, 1}}),
      Whole("format 5: threshold runs with a palette, in columns", 5, 192,
            Bytes{255, 7} + Repeat(1, FrameSize - 66),
            {{0, 7}, {20800, 7}, {21120, 1}, {1, 1}, {65, 1}}),
      Whole("format 7: threshold runs in columns", 7, 192,
            Bytes{193, 200, 191} + Repeat(2, FrameSize - 2),
            {{0, 200}, {320, 191}, {640, 2}, {1, 2}, {63999, 2}}),
      {"column order: n=199 at 63680, n=200 at 1",
       Coded(3, 255, Counting(FrameSize)),
       64005,
       {{0, 0}, {320, 1}, {63680, 199}, {1, 200}, {63999, 63999 % 251}}},
      {"format 2 of 64000 literals takes 64005 bytes",
       Coded(2, 255, Counting(FrameSize)),
       64005,
       {{1, 1}, {63999, 63999 % 251}}},
      {"format 9 takes 64004 bytes",
       Header(9) + Counting(FrameSize),
       64004,
       {{63999, 63999 % 251}}},
      {"format 8 takes 64772 bytes",
       Header(8) + Bytes(levels.begin(), levels.end()) + Counting(FrameSize),
       64772,
       {{63999, 63999 % 251}}},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // 0xEE marks positions the decoder did not write.
    std::fill(Buffer1, Buffer1 + FrameSize, 0xEE);
    Palette before;
    before.fill(63);
    // All 63 is unlike Levels(0), so a palette read in shows, and one not read must leave every
    // level at 63.
    TargetPalette = before;
    // The next picture's first bytes follow, so the end of the file marks nothing.
    EXPECT_EQ(DecodeFirstPicture(c.picture + Header(9) + Bytes{1, 2}, Buffer1), c.taken);
    for (auto [position, value] : c.pixels) EXPECT_EQ(Buffer1[position], value) << position;
    // The format byte is the header's last byte.
    const int format = c.picture[PictureHeaderSize - 1];
    EXPECT_EQ(TargetPalette, CarriesPalette(format) ? levels : before);
  }
}

TEST_F(PictureFileTest, ReadsPicturesInTurnWithTheirPalettesUntilReopened) {
  picture_codec::Picture first, second, third;
  first.pixels.fill(5);
  first.palette = Levels(1);
  second.pixels.fill(6);
  third.pixels.fill(7);
  third.palette = Levels(2);
  // A lone header of format 10 sits between the second picture and the third.
  WriteData("data.000", picture_codec::Encode(first, 0) + picture_codec::Encode(second, 7) +
                            Header(10) + picture_codec::Encode(third, 8));
  TargetPalette.fill(0);
  OpenPictureFile("data.000", 2);
  // Slot 2 reads the pictures in file order, one per call.
  DecodePicture(Buffer0, 2);
  EXPECT_EQ(Buffer0[63999], 5);
  EXPECT_EQ(TargetPalette, Levels(1));
  DecodePicture(Buffer0, 2);
  EXPECT_EQ(Buffer0[0], 6);
  EXPECT_EQ(TargetPalette, Levels(1)) << "a picture without a palette leaves it";
  const long beforeHeaderAlone = PictureFilePosition(2);
  DecodePicture(Buffer0, 2);
  // A format of 10 or more takes only its header, four bytes.
  EXPECT_EQ(PictureFilePosition(2), beforeHeaderAlone + PictureHeaderSize);
  EXPECT_EQ(Buffer0[0], 6) << "a format of 10 or more changes nothing";
  DecodePicture(Buffer0, 2);
  EXPECT_EQ(Buffer0[0], 7);
  EXPECT_EQ(TargetPalette, Levels(2));
  // Reopening, closed first or not, starts again at the first picture.
  ClosePictureFile(2);
  OpenPictureFile("data.000", 2);
  DecodePicture(Buffer0, 2);
  DecodePicture(Buffer0, 2);
  // Reopened while still open, without a close in between.
  OpenPictureFile("data.000", 2);
  DecodePicture(Buffer0, 2);
  EXPECT_EQ(Buffer0[0], 5);
  // The slot stands just past the first picture, as it does after a fresh open.
  EXPECT_EQ(PictureFilePosition(2), static_cast<long>(picture_codec::Encode(first, 0).size()));
}

TEST_F(PictureFileTest, BytesPastTheEndReadAs26) {
  picture_codec::Picture picture;
  // Runs of 900 pixels, each three levels above the one before.
  for (int n = 0; n < FrameSize; ++n) picture.pixels[n] = static_cast<std::uint8_t>(n / 900 * 3);
  picture.palette = Levels(3);
  for (int format = 0; format < PictureFormatCount; ++format) {
    const Bytes whole = picture_codec::Encode(picture, format);
    SCOPED_TRACE(testing::Message() << "format " << format << ", key " << int(whole[4]));
    // Cuts inside the header, halfway through, and one byte short of the end.
    for (std::size_t cut : {std::size_t{3}, whole.size() / 2, whole.size() - 1}) {
      const Bytes truncated(whole.begin(), whole.begin() + static_cast<long>(cut));
      // Explicit bytes of 26 stand in for whatever the decoder reads past the end.
      const long taken = DecodeFirstPicture(truncated + Repeat(26, 70000), Buffer0);
      const Bytes padded(Buffer0, Buffer0 + BlockSize);
      // The same cut alone, into the same buffer, must take as many bytes and leave the whole
      // block the same.
      EXPECT_EQ(DecodeFirstPicture(truncated, Buffer0), taken);
      EXPECT_TRUE(std::equal(padded.begin(), padded.end(), Buffer0));
    }
  }
}

// The fuzzer decodes its inputs from memory: they must read exactly as a file does, across
// the reader's refills, a header alone, and the 26s past the end.
TEST_F(PictureFileTest, BytesInMemoryReadAsTheSameFile) {
  picture_codec::Picture picture;
  // n * 7 / 1000 climbs one step every 142 or 143 pixels and wraps past 255 as a byte.
  for (int n = 0; n < FrameSize; ++n) picture.pixels[n] = static_cast<std::uint8_t>(n * 7 / 1000);
  picture.palette = Levels(4);
  Bytes file;
  for (int format = 0; format < PictureFormatCount; ++format) {
    // Each picture is followed by a lone header of a format of 10 or more, which a read skips.
    file = file + picture_codec::Encode(picture, format) + Header(10 + format);
  }
  file.erase(file.end() - 1000, file.end());  // cut inside the last pictures
  WriteData("data.000", file);
  // The same bytes from a file in slot 1 and from memory in slot 2.
  OpenPictureFile("data.000", 1);
  OpenPictureBytes(file, 2);
  // One read more than the pictures and lone headers written, so the last read starts past the
  // cut.
  for (int n = 0; n < 2 * PictureFormatCount + 1; ++n) {
    SCOPED_TRACE(testing::Message() << "picture " << n);
    // Both buffers start alike, so any difference in what is written shows in the comparison.
    std::fill(Buffer0, Buffer0 + BlockSize, 1);
    std::fill(Buffer4, Buffer4 + BlockSize, 1);
    TargetPalette.fill(0);
    DecodePicture(Buffer0, 1);
    const Palette fromFile = TargetPalette;
    TargetPalette.fill(0);
    DecodePicture(Buffer4, 2);
    EXPECT_EQ(TargetPalette, fromFile);
    EXPECT_TRUE(std::equal(Buffer0, Buffer0 + BlockSize, Buffer4));
    // Both slots must have taken the same number of bytes after every read.
    EXPECT_EQ(PictureFilePosition(2), PictureFilePosition(1));
  }
  EXPECT_GT(PictureFilePosition(2), static_cast<long>(file.size())) << "read past the end";
}

TEST_F(PictureFileTest, EndlessEmptyRunsOfTwentySixEndThePictureWithTheFile) {
  struct Case {
    const char* name;
    Bytes picture;
    int stored;                               // pixels stored before the end
    std::vector<std::pair<int, int>> pixels;  // some of them: position, value
  };
  // After the last byte, bytes of 26 follow: with key 26 they form marker runs that store nothing,
  // and in threshold coding 26,26 stores nothing as well, so the decoder reads on until the file's
  // end stops it.
  const Case cases[] = {
      {"marker 26, file ends between codes", Coded(2, 26, {1, 2, 3}), 3, {{0, 1}, {2, 3}}},
      {"marker 26, file ends in a run's markers", Coded(2, 26, {1, 2, 3, 26, 26}), 3, {{2, 3}}},
      {"marker 26 in columns", Coded(3, 26, {1, 2, 3}), 3, {{0, 1}, {320, 2}, {640, 3}}},
      {"threshold 26, file ends between codes", Coded(6, 26, {1, 2, 3}), 3, {{2, 3}}},
      {"threshold 26, a run of 26 before the end",
       Coded(6, 26, {1, 30, 26}),
       5,
       {{0, 1}, {1, 26}, {4, 26}}},
      {"threshold 26, file ends in the palette", Bytes{0, 0, 0, 4, 26, 9}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill(Buffer0, Buffer0 + BlockSize, 0xEE);
    // The decoder counts the 26s it read past the end, so it takes more bytes than the picture
    // has.
    EXPECT_GT(DecodeFirstPicture(c.picture, Buffer0), static_cast<long>(c.picture.size()));
    for (auto [position, value] : c.pixels) EXPECT_EQ(Buffer0[position], value) << position;
    // Only the stored pixels may change; every other byte of the block keeps its 0xEE.
    EXPECT_EQ(std::count_if(Buffer0, Buffer0 + BlockSize, [](int v) { return v != 0xEE; }),
              c.stored)
        << "the rest of the buffer is as it was";
  }
}

// 63990 ones, then one run of 65535 nines (200 + 327 * 200 + 131 + 4 = 65535).
Bytes OverlongRun(int format) {
  // Key 200; the first of the 328 bytes of 200 is the marker, the other 327 are extra markers;
  // then length byte 131 and the value 9.
  return Coded(format, 200, Repeat(1, 63990) + Repeat(200, 328) + Bytes{131, 9});
}

TEST_F(PictureFileTest, ARunPastTheLastPixelStaysInsideTheBuffer) {
  // Row order goes on into a margin the buffer owns, to the end of its block and no
  // further (no wrap to the top); column order has no place for the excess.
  struct Case {
    const char* name;
    int format;
    Buffer* buffer;
    // A position that must hold a 9 once the run has been stored.
    int lastNine;
  };
  const Case cases[] = {
      {"rows, Buffer0 owns its margin", 2, &Buffer0, BlockSize - 1},
      {"rows, Buffer4 owns its margin", 0, &Buffer4, BlockSize - 1},
      {"rows, Buffer1 ends at 63999", 2, &Buffer1, FrameSize - 1},
      {"columns", 3, &Buffer0, ColumnOrderPosition(FrameSize - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Buffer buffer = *c.buffer;
    // Zeroed only as far as this buffer may be written.
    std::fill(buffer, buffer + WritableLength(buffer), 0);
    const Bytes picture = OverlongRun(c.format);
    EXPECT_EQ(DecodeFirstPicture(picture + Header(9), buffer), static_cast<long>(picture.size()));
    Bytes expected(BlockSize, 0);
    const bool columns = FormatInColumns(c.format);
    // The 64000 literal ones at their row or column position, the 10 last of them overwritten by
    // the run next.
    for (int n = 0; n < FrameSize; ++n) expected[columns ? ColumnOrderPosition(n) : n] = 1;
    // In columns the nines stop at the frame's end; in rows they go on to the end of what the
    // buffer may hold.
    for (int n = 63990; n < (columns ? FrameSize : WritableLength(buffer)); ++n) {
      expected[columns ? ColumnOrderPosition(n) : n] = 9;
    }
    // The chosen position must lie inside the nines that are expected.
    EXPECT_EQ(expected[c.lastNine], 9);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer));
  }
}

TEST_F(PictureFileTest, FailuresEndTheProgramWithTheErrorNumberAndTheFile) {
  // A folder, so a file can be opened that is one.
  std::filesystem::create_directory(dataDirectory() / "folder");
  // data.000 holds just a header, so an open slot on it can be read once.
  WriteData("data.000", Header(9));
  struct Case {
    const char* name;
    void (*steps)();
    int code;
    std::string line;
  };
  const Case cases[] = {
      {"missing file", [] { OpenPictureFile("data.001", 1); }, 2,
       "Runtime error 2: data.001: No such file or directory"},
      {"a file taken for a folder", [] { OpenPictureFile("data.000/x", 1); }, 20,
       "Runtime error 20: data.000/x: Not a directory"},
      {"a folder read as a file",
       [] {
         OpenPictureFile("folder", 1);
         // The open succeeds; the failure comes at the first read.
         DecodePicture(Buffer0, 1);
       },
       21, "Runtime error 21: folder: Is a directory"},
      {"no slot 10 to open", [] { OpenPictureFile("data.000", 10); }, 9,
       "Runtime error 9: data.000: Bad file descriptor"},
      {"closing a closed slot", [] { ClosePictureFile(1); }, 103,
       "Runtime error 103: picture slot 1 is not open"},
      {"closing twice",
       [] {
         OpenPictureFile("data.000", 0);
         ClosePictureFile(0);
         ClosePictureFile(0);
       },
       103, "Runtime error 103: picture slot 0 is not open"},
      {"closing slot -1", [] { ClosePictureFile(-1); }, 103,
       "Runtime error 103: picture slot -1 is not open"},
      {"reading a closed slot", [] { DecodePicture(Buffer0, 9); }, 104,
       "Runtime error 104: picture slot 9 is not open for reading"},
      {"reading slot 10", [] { DecodePicture(Buffer0, 10); }, 104,
       "Runtime error 104: picture slot 10 is not open for reading"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs the steps and catches the program's exit code and its last console line, if it exits.
    const auto exit = ExitOf(c.steps);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->code, c.code);
    EXPECT_EQ(exit->line, c.line);
    // Every slot is closed between cases so that a slot left open, as in the folder case, does not
    // change the next case.
    CloseAllPictureFiles();
  }
}

}  // namespace
