// demo-data DIR: writes the show's data files into DIR.
// demo-data --contact-sheet DIR: writes a review sheet of each picture file into DIR.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "tools/data/contact_sheet.h"
#include "tools/data/show_pictures.h"
#include "tools/data/soundtrack.h"

namespace {
constexpr const char* Usage =
    "Usage: demo-data DIR\n"
    "  or:  demo-data --contact-sheet DIR\n"
    "  DIR                  writes the show's data files data.000 to data.003 into DIR\n"
    "  --contact-sheet DIR  writes data.000.png, data.001.png and data.003.png into DIR:\n"
    "                       every picture of each file, four to a row, for review\n";

// Success is read from the stream state before it closes, so it covers both opening and writing.
bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The soundtrack is built before anything is written, so a failure there leaves the directory
// untouched and returns 1.
int WriteDataFiles(const std::filesystem::path& dir) {
  std::vector<std::uint8_t> music;
  try {
    music = s3m::WriteModule(Soundtrack());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demo-data: soundtrack: %s\n", e.what());
    return 1;
  }
  // data.002 goes first; then once any write fails, the && stops later files from being encoded or
  // written at all.
  bool written = WriteFile(dir / "data.002", music);
  for (const PictureFile& file : ShowPictureFiles()) {
    written = written && WriteFile(dir / file.name, EncodePictureFile(file));
  }
  if (written) return 0;
  std::fprintf(stderr, "demo-data: cannot write into %s\n", dir.c_str());
  return 1;
}

// Stops at the first picture file whose sheet reports a non-empty error, leaving the later sheets
// unwritten.
int WriteContactSheets(const std::filesystem::path& dir) {
  for (const PictureFile& file : ShowPictureFiles()) {
    const std::string error = WriteContactSheet(dir / (file.name + ".png"), file);
    if (!error.empty()) {
      std::fprintf(stderr, "demo-data: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (AnsweredHelpOrVersion(argc, argv, "demo-data", Usage)) return 0;
  // Exactly two arguments led by the flag select sheets; a lone argument selects data files; any
  // other count prints the usage and exits with 2.
  const bool sheets = argc == 3 && std::string(argv[1]) == "--contact-sheet";
  if (argc != 2 && !sheets) {
    std::fputs(Usage, stderr);
    return 2;
  }
  const std::filesystem::path dir = argv[argc - 1];
  std::error_code error;
  // The error-code form never throws, so an existing directory passes quietly and a real failure
  // shows up later as a failed write.
  std::filesystem::create_directories(dir, error);
  return sheets ? WriteContactSheets(dir) : WriteDataFiles(dir);
}
