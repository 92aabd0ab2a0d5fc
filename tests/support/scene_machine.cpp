/*
 * Test support for scene tests: a platform that calls a handler on each paced frame before the
 * base class paces it, helpers that build expected frames and palettes, and a machine that
 * installs a FramedPlatform, writes a song and runs the show's start-up, or writes encoded
 * pictures into a data file.
 */
#include "tests/support/scene_machine.h"

#include "fx/tables.h"
#include "picture/picture_file.h"
#include "show/scene_state.h"

void FramedPlatform::LimitFrameRate() {
  if (onFrame_) onFrame_();
  VirtualPlatform::LimitFrameRate();
}

void FramedPlatform::WaitRetrace() {
  if (onFrame_) onFrame_();
  VirtualPlatform::WaitRetrace();
}

Frame FrameOf(const std::uint8_t* buffer) {
  return Frame(buffer, buffer + FrameSize);
}

Frame TextFrame(const std::vector<TextAt>& texts) {
  // Texts are drawn over each other, in order, onto a zeroed frame, with their coordinates
  // narrowed to 16 bits as DrawText takes them.
  Frame frame(FrameSize, 0);
  for (const TextAt& t : texts) {
    DrawText(static_cast<std::int16_t>(t.x), static_cast<std::int16_t>(t.y), t.text, frame.data());
  }
  return frame;
}

Palette Flat(std::uint8_t level) {
  Palette palette;
  palette.fill(level);
  return palette;
}

void SceneMachine::TearDown() {
  CloseAllPictureFiles();
  TestMachine::TearDown();
}

FramedPlatform& SceneMachine::StartScenes(const s3m::Song& song, VirtualOptions options) {
  FramedPlatform& platform = Install<FramedPlatform>(options);
  // The song is written after the install and before start-up, and FrameIndex is set to 0 only
  // once start-up has run.
  WriteSong(song);
  StartShowState();
  FrameIndex = 0;
  return platform;
}

void SceneMachine::WritePictures(const std::string& name,
                                 const std::vector<picture_codec::Picture>& pictures,
                                 std::optional<int> format) {
  // The encoded pictures are joined end to end in the given order, with nothing between them.
  std::vector<std::uint8_t> bytes;
  for (const picture_codec::Picture& picture : pictures) {
    const std::vector<std::uint8_t> encoded =
        format ? picture_codec::Encode(picture, *format) : picture_codec::EncodeSmallest(picture);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  }
  WriteData(name, bytes);
}
