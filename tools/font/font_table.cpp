// font-table ART OUTPUT: turns the font's text art into the C++ source of its table.
// A fault in the art is reported as ART:LINE: and fails the build.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/font/font_art.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: font-table ART OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::stringstream art;
  art << in.rdbuf();
  const font_art::ParseResult font = font_art::Parse(art.str());
  if (!font.error.empty()) {
    std::cerr << argv[1] << ":" << font.errorLine << ": " << font.error << "\n";
    return 1;
  }
  std::ostringstream source;
  source << "// Made by font-table from gfx/font8x8.txt; change that file, not this one.\n"
            "#include \"gfx/font8x8.h\"\n\n"
            "const FontTable Font8x8 = {\n";
  for (int code = 0; code < 256; ++code) {
    source << "   ";
    for (int row = 0; row < 8; ++row) {
      char byte[8];
      std::snprintf(byte, sizeof byte, " 0x%02X,", font.table[8 * code + row]);
      source << byte;
    }
    char comment[16];
    std::snprintf(comment, sizeof comment, "  // 0x%02X\n", code);
    source << comment;
  }
  source << "};\n";
  std::ofstream out(argv[2], std::ios::binary);
  out << source.str();
  if (!out.flush()) {
    std::cerr << argv[2] << ": cannot be written\n";
    return 1;
  }
  return 0;
}
