// demo-data DIR: writes the show's data files into DIR.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/data/soundtrack.h"

namespace {
bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo-data DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (!WriteFile(dir / "data.002", s3m::WriteModule(Soundtrack()))) {
    std::fprintf(stderr, "demo-data: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
