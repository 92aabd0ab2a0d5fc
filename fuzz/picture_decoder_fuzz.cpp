// libFuzzer: any bytes as a picture file, decoded picture after picture into buffers
// that own their margin and buffers that do not. Nothing may crash, hang, or write
// outside a buffer's block or into a margin the buffer does not own. The input is read
// from memory through the slot's reader, as the show reads its files.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "gfx/buffers.h"
#include "picture/picture_file.h"
#include "platform/native/virtual_platform.h"

namespace {

struct Session {
  VirtualPlatform machine;
  Session() {
    SetMachine(&machine);
    AllocateBuffers();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Session session;
  OpenPictureBytes(std::span(data, size), 1);
  // The first header byte means nothing to the decoder; here it picks the first buffer.
  const bool marginFirst = size == 0 || data[0] % 2 == 0;
  for (Buffer buffer : {marginFirst ? Buffer0 : Buffer1, Buffer4, Buffer1}) {
    DecodePicture(buffer, 1);
  }
  ClosePictureFile(1);
  // The margin of a 64000-byte frame is never written.
  if (std::any_of(Buffer1 + FrameSize, Buffer1 + BlockSize,
                  [](std::uint8_t v) { return v != 0; })) {
    std::abort();
  }
  return 0;
}
