// demo-icon PICTURE.png DIR: the show's icon cut from one of its pictures (an indexed
// 320x200 PNG, as demo-picture decodes it), as DIR/NxN.png at the usual sizes of the
// icon theme and as DIR/window_icon.cpp for the window.

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/command_line.h"
#include "tools/icon/pear_icon.h"

namespace {

constexpr const char* Usage = "Usage: demo-icon PICTURE.png DIR\n";
constexpr int Sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr int WindowSide = 64;

bool WriteWindowIcon(const std::string& path, const png_io::RgbaImage& icon) {
  std::ofstream out(path);
  out << "// Written by demo-icon from the show's own picture.\n"
         "#include \"tools/icon/window_icon.h\"\n\n"
      << "extern const int WindowIconSide = " << icon.width << ";\n"
      << "extern const std::uint8_t WindowIconPixels[] = {";
  for (std::size_t i = 0; i < icon.pixels.size(); ++i) {
    out << (i % 16 == 0 ? "\n   " : "") << ' ' << static_cast<int>(icon.pixels[i]) << ',';
  }
  out << "\n};\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (AnsweredHelpOrVersion(argc, argv, "demo-icon", Usage)) return 0;
  if (argc != 3) {
    std::fputs(Usage, stderr);
    return 2;
  }
  png_io::IndexedImage picture;
  std::string problem = png_io::ReadIndexed(argv[1], picture);
  const std::string dir = argv[2];
  const Cutout cutout = CutOut(picture);
  for (const int side : Sizes) {
    if (!problem.empty()) break;
    const std::string size = std::to_string(side);
    problem = png_io::WriteRgba(dir + "/" + size + "x" + size + ".png", IconOf(cutout, side));
  }
  if (problem.empty() && !WriteWindowIcon(dir + "/window_icon.cpp", IconOf(cutout, WindowSide))) {
    problem = "cannot write " + dir + "/window_icon.cpp";
  }
  if (problem.empty()) return 0;
  std::fprintf(stderr, "demo-icon: %s\n", problem.c_str());
  return 1;
}
