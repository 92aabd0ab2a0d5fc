/*
 * Parses the font's text art line by line into a table holding one byte per glyph row, at 8 * code
 * + row. Parse switches between expecting a header and reading eight row lines, and the two locals
 * code and rows carry that state between lines. rows starts at Rows, so the first line that
 * matters must be a header; each header sets it to 0, and each row line moves it on by one. The
 * first fault stops the parse and returns the line number and message, and any table bytes written
 * before that stay in the result.
 */
#include "tools/font/font_art.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "gfx/cp437.h"

namespace font_art {
namespace {

constexpr int Glyphs = 256;
constexpr int Rows = 8;

std::string Hex(int code) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", code);
  return text;
}

std::string CodePoint(char32_t character) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(character));
  return text;
}

bool IsBlank(char32_t character) {
  return character == U'\0' || character == U' ' || character == U'\u00A0';
}

bool IsHeader(std::string_view line) {
  return line.starts_with("0x");
}

// Needs exactly two hex digits at offsets 2-3, a space at offset 4 and at least one character
// after it; from_chars must stop at offset 4, so "0xG1 A" fails. Lowercase digits pass.
std::optional<int> HeaderCode(std::string_view line) {
  if (line.size() < 6 || line[4] != ' ') return std::nullopt;
  unsigned code = 0;
  const auto [end, fault] = std::from_chars(line.data() + 2, line.data() + 4, code, 16);
  if (fault != std::errc() || end != line.data() + 4) return std::nullopt;
  return static_cast<int>(code);
}

// The header names the character its code stands for: the character itself, or a name
// in parentheses where the character cannot be seen.
bool NamesCharacter(std::string_view name, int code) {
  const char32_t character = Cp437Characters[code];
  // Any parenthesised name is accepted for a blank character, and its text is not checked.
  if (name.starts_with('(') && name.ends_with(')')) return IsBlank(character);
  const Utf8Character first = FirstUtf8Character(name);
  // The name must be exactly one UTF-8 character, so any text after the character fails.
  return first.length == static_cast<int>(name.size()) && first.character == character;
}

std::optional<std::uint8_t> RowBits(std::string_view line) {
  if (line.size() != 8) return std::nullopt;
  std::uint8_t bits = 0;
  for (char pixel : line) {
    if (pixel != '#' && pixel != '.') return std::nullopt;
    // Each pixel shifts the bits left, so the first character ends up in bit 7: "#......#" gives
    // 0x81.
    bits = static_cast<std::uint8_t>(bits << 1 | (pixel == '#'));
  }
  return bits;
}

}  // namespace

ParseResult Parse(std::string_view art) {
  ParseResult result;
  int lineNumber = 0;
  int code = -1;    // the glyph being read
  // Starting at Rows means the first line that matters is read as a header.
  int rows = Rows;  // rows of it read so far
  auto fail = [&](const std::string& why) {
    result.errorLine = lineNumber;
    result.error = why;
    return result;
  };
  while (!art.empty()) {
    const std::size_t end = art.find('\n');
    std::string_view line = art.substr(0, end);
    art.remove_prefix(end == std::string_view::npos ? art.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    ++lineNumber;
    if (rows < Rows) {
      const std::optional<std::uint8_t> bits = RowBits(line);
      if (!bits) {
        return fail("row " + std::to_string(rows + 1) + " of glyph " + Hex(code) +
                    " must be 8 characters of '#' and '.'");
      }
      result.table[Rows * code + rows++] = *bits;
      continue;
    }
    // Blank lines and ';' lines are skipped only between glyphs; inside a glyph they fail as bad
    // rows.
    if (line.empty() || line.starts_with(';')) continue;
    if (!IsHeader(line)) {
      return fail("expected the header of glyph " + Hex(code + 1) + ", found \"" +
                  std::string(line) + "\"");
    }
    const std::optional<int> headerCode = HeaderCode(line);
    if (!headerCode) return fail("a header is \"0x\", two hex digits, a space and the character");
    // This runs before the order check, so a 257th header is reported as one glyph too many rather
    // than as a misplaced code.
    if (code + 1 == Glyphs) return fail("the font has 256 glyphs; this one is too many");
    if (*headerCode != code + 1) {
      return fail("glyph " + Hex(*headerCode) + " where " + Hex(code + 1) +
                  " belongs; the glyphs run from 0x00 to 0xFF in order");
    }
    code = *headerCode;
    if (!NamesCharacter(line.substr(5), code)) {
      return fail("the header of glyph " + Hex(code) + " does not name its character, " +
                  CodePoint(Cp437Characters[code]));
    }
    rows = 0;
  }
  // Input that ends inside a glyph fails here. Empty input never enters a glyph, so code stays -1
  // and the next check reports 0 glyphs of 256.
  if (rows < Rows)
    return fail("glyph " + Hex(code) + " has " + std::to_string(rows) + " rows of 8");
  if (code + 1 < Glyphs) return fail("the font has " + std::to_string(code + 1) + " glyphs of 256");
  return result;
}

}  // namespace font_art
