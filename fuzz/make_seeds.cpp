// Writes the fuzzer's first corpus: pictures from the encoder in every format, and the
// same cut short, so that the fuzzer starts inside well-formed files and their ends.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/picture/encoder.h"

namespace {

// Writes the bytes as they are to folder/name, replacing any file already there; a failure to open
// or write goes unreported.
void WriteSeed(const std::filesystem::path& folder, const std::string& name,
               const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(folder / name, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Kind 0 is a grid of 40 by 25 blocks with value (x / 40 + y / 25) * 26, e.g. x = 100, y = 60
// gives (2 + 2) * 26 = 104; kind 1 is a curved pattern x * y / 97 shifted by 26; the cast keeps
// the low 8 bits.
picture_codec::Picture Sample(int kind) {
  picture_codec::Picture picture;
  for (int n = 0; n < 64000; ++n) {
    const int x = n % 320, y = n / 320;
    picture.pixels[n] = static_cast<std::uint8_t>(kind == 0 ? (x / 40 + y / 25) * 26
                                                            : (x * y / 97 + kind * 26) % 256);
  }
  // Every sample carries a palette cycling 0..63, so formats that store one have it to write.
  picture.palette.emplace();
  for (int i = 0; i < 768; ++i) (*picture.palette)[i] = static_cast<std::uint8_t>(i % 64);
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-picture-seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (int kind = 0; kind < 2; ++kind) {
    // Formats 0 to 9, the same range the decoding bench runs.
    for (int format = 0; format < 10; ++format) {
      const std::vector<std::uint8_t> coded = picture_codec::Encode(Sample(kind), format);
      const std::string name = "kind" + std::to_string(kind) + "-format" + std::to_string(format);
      WriteSeed(folder, name, coded);
      // The cut copy keeps the first third, rounded down: a 900-byte file gives 300 bytes.
      WriteSeed(folder, name + "-cut", {coded.begin(), coded.begin() + coded.size() / 3});
    }
  }
  return 0;
}
