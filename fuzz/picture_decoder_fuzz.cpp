// libFuzzer: any bytes as a picture file, decoded picture after picture into buffers
// that own their margin and buffers that do not. Nothing may crash, hang, or write
// outside a buffer's block or into a margin the buffer does not own.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "gfx/buffers.h"
#include "picture/picture_file.h"
#include "platform/virtual_platform.h"

namespace {

struct Session {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("picture-fuzz-" + std::to_string(::getpid()));
  VirtualPlatform machine{{.dataDirectory = folder.string()}};
  Session() {
    std::filesystem::create_directories(folder);
    SetMachine(&machine);
    AllocateBuffers();
  }
  ~Session() { std::filesystem::remove_all(folder); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Session session;
  {
    std::ofstream file(session.folder / "data.000", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  OpenPictureFile("data.000", 1);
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
