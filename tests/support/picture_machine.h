#pragma once
// A test machine with the show's buffers, for reading picture files; every slot is
// closed again after the test.

#include <cstdint>
#include <vector>

#include "gfx/buffers.h"
#include "picture/picture_file.h"
#include "tests/support/test_machine.h"

using Bytes = std::vector<std::uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class PictureMachine : public TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    AllocateBuffers();
  }
  void TearDown() override {
    CloseAllPictureFiles();
    TestMachine::TearDown();
  }

  // Writes the bytes as data.000 and decodes its first picture from slot 1; returns the
  // bytes the picture took.
  long DecodeFirstPicture(const Bytes& file, Buffer buffer) {
    WriteData("data.000", file);
    OpenPictureFile("data.000", 1);
    DecodePicture(buffer, 1);
    const long taken = PictureFilePosition(1);
    ClosePictureFile(1);
    return taken;
  }
};
