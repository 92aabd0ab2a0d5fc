#pragma once
// The show's texts: written as UTF-8 in the source, kept as code page 437 bytes, the
// character set of the font.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The character that each code page 437 byte stands for, 16 to a line.
// clang-format off
inline constexpr char32_t Cp437Characters[] =
    U"\0☺☻♥♦♣♠•◘○◙♂♀♪♫☼"    // 0x00
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"      // 0x10
    U" !\"#$%&'()*+,-./"    // 0x20
    U"0123456789:;<=>?"      // 0x30
    U"@ABCDEFGHIJKLMNO"      // 0x40
    U"PQRSTUVWXYZ[\\]^_"    // 0x50
    U"`abcdefghijklmno"      // 0x60
    U"pqrstuvwxyz{|}~⌂"      // 0x70
    U"ÇüéâäàåçêëèïîìÄÅ"      // 0x80
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"      // 0x90
    U"áíóúñÑªº¿⌐¬½¼¡«»"      // 0xA0
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"      // 0xB0
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"      // 0xC0
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"      // 0xD0
    U"αßΓπΣσµτΦΘΩδ∞φε∩"      // 0xE0
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0"; // 0xF0
// clang-format on
static_assert(std::size(Cp437Characters) == 257);

// Texts are plain string literals: the compiler must keep them in UTF-8.
static_assert(std::string_view("ä") == "\xC3\xA4", "compile with a UTF-8 execution character set");

// The code page 437 byte of a character, or nothing when the code page lacks it.
constexpr std::optional<std::uint8_t> Cp437Code(char32_t character) {
  for (int code = 0; code <= 255; ++code) {
    if (Cp437Characters[code] == character) return static_cast<std::uint8_t>(code);
  }
  return std::nullopt;
}

// The first character of a UTF-8 string and how many bytes it takes; 0 bytes when the
// string does not start with a well-formed UTF-8 character.
struct Utf8Character {
  char32_t character = 0;
  int length = 0;
};

constexpr Utf8Character FirstUtf8Character(std::string_view utf8) {
  if (utf8.empty()) return {};
  const auto lead = static_cast<std::uint8_t>(utf8[0]);
  if (lead < 0x80) return {lead, 1};
  const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead >= 0xF8 || static_cast<int>(utf8.size()) < length) return {};
  char32_t character = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(utf8[i]);
    if ((next & 0xC0) != 0x80) return {};
    character = character << 6 | (next & 0x3F);
  }
  // Overlong forms and values past the last code point are not UTF-8.
  constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (character < Smallest[length] || character > 0x10FFFF) return {};
  return {character, length};
}

namespace cp437_errors {
// Not constexpr: a conversion that reaches one of these does not compile, and the
// compiler's message names it.
inline void CharacterNotInCodePage437() {}
inline void TextNotUtf8() {}
inline void TextLongerThan255Characters() {}
}  // namespace cp437_errors

// A length-prefixed string of up to 255 code page 437 characters, indexed from 1.
class Text {
 public:
  // From a string literal, converted while compiling: Text("päärynä") holds 7 bytes
  // with ä as 0x84. A character outside the code page does not compile.
  template <std::size_t N>
  consteval Text(const char (&utf8)[N]) {
    switch (Convert(std::string_view(utf8, N - 1))) {
      case Fault::None:
        break;
      case Fault::NotUtf8:
        cp437_errors::TextNotUtf8();
        break;
      case Fault::NotInCodePage437:
        cp437_errors::CharacterNotInCodePage437();
        break;
      case Fault::TooLong:
        cp437_errors::TextLongerThan255Characters();
        break;
    }
  }

  // The same conversion at run time, for tools that take texts from their user.
  static constexpr std::optional<Text> FromUtf8(std::string_view utf8) {
    Text text;
    if (text.Convert(utf8) != Fault::None) return std::nullopt;
    return text;
  }

  constexpr int Length() const { return bytes_[0]; }
  // The characters, as bytes.
  std::string_view Characters() const {
    return {reinterpret_cast<const char*>(bytes_.data() + 1), bytes_[0]};
  }
  // Character q, from 1 to Length().
  constexpr std::uint8_t operator[](int q) const { return bytes_[q]; }

 private:
  enum class Fault { None, NotUtf8, NotInCodePage437, TooLong };

  constexpr Text() = default;

  constexpr Fault Convert(std::string_view utf8) {
    while (!utf8.empty()) {
      const Utf8Character next = FirstUtf8Character(utf8);
      if (next.length == 0) return Fault::NotUtf8;
      const std::optional<std::uint8_t> code = Cp437Code(next.character);
      if (!code) return Fault::NotInCodePage437;
      if (bytes_[0] == 255) return Fault::TooLong;
      bytes_[++bytes_[0]] = *code;
      utf8.remove_prefix(next.length);
    }
    return Fault::None;
  }

  std::array<std::uint8_t, 256> bytes_{};  // bytes_[0] is the length
};
