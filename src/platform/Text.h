// Text as the program sees it: bytes in the Mazovia code page (the PC character set with the Polish
// letters at their Mazovia places). Screen texts are written in the source as UTF-8 literals with the
// _mz suffix and become Mazovia bytes at compile time; an unmapped character fails the build.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lk {

using Text = std::string;  // Mazovia bytes

namespace cp {

// The glyph each of the 256 codes shows on the screen. Code 0 shows as a blank; codes 1..31 and 127 show
// the PC's pictures (code 26 is a right arrow, 27 a left arrow, 24 and 25 up and down).
inline constexpr std::array<char32_t, 256> kGlyph = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',  // 0
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',  // 8
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',  // 16
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',  // 24
    U' ',      U'!',      U'"',      U'#',      U'$',      U'%',      U'&',      U'\'',      // 32
    U'(',      U')',      U'*',      U'+',      U',',      U'-',      U'.',      U'/',       // 40
    U'0',      U'1',      U'2',      U'3',      U'4',      U'5',      U'6',      U'7',       // 48
    U'8',      U'9',      U':',      U';',      U'<',      U'=',      U'>',      U'?',       // 56
    U'@',      U'A',      U'B',      U'C',      U'D',      U'E',      U'F',      U'G',       // 64
    U'H',      U'I',      U'J',      U'K',      U'L',      U'M',      U'N',      U'O',       // 72
    U'P',      U'Q',      U'R',      U'S',      U'T',      U'U',      U'V',      U'W',       // 80
    U'X',      U'Y',      U'Z',      U'[',      U'\\',     U']',      U'^',      U'_',       // 88
    U'`',      U'a',      U'b',      U'c',      U'd',      U'e',      U'f',      U'g',       // 96
    U'h',      U'i',      U'j',      U'k',      U'l',      U'm',      U'n',      U'o',       // 104
    U'p',      U'q',      U'r',      U's',      U't',      U'u',      U'v',      U'w',       // 112
    U'x',      U'y',      U'z',      U'{',      U'|',      U'}',      U'~',      U'\u2302',  // 120
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u0105', U'\u00E7',  // 128 (134 ą)
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u0107', U'\u00C4', U'\u0104',  // 136 (141 ć, 143 Ą)
    U'\u0118', U'\u0119', U'\u0142', U'\u00F4', U'\u00F6', U'\u0106', U'\u00FB', U'\u00F9',  // 144 (Ę ę ł, 149 Ć)
    U'\u015A', U'\u00D6', U'\u00DC', U'\u00A2', U'\u0141', U'\u00A5', U'\u015B', U'\u0192',  // 152 (Ś, 156 Ł, 158 ś)
    U'\u0179', U'\u017B', U'\u00F3', U'\u00D3', U'\u0144', U'\u0143', U'\u017A', U'\u017C',  // 160 (Ź Ż ó Ó ń Ń ź ż)
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',  // 168
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',  // 176
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',  // 184
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',  // 192
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',  // 200
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',  // 208
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',  // 216
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',  // 224
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',  // 232
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',  // 240
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',  // 248
};

// The code of a character in text (files, typed keys): printable ASCII as itself, every other character
// by its glyph, codes 1..31 and 127 excluded (in text those are control bytes, not pictures). No code: none.
constexpr std::optional<std::uint8_t> codeOf(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<std::uint8_t>(c);
  if (c < 0x80) return std::nullopt;
  for (int i = 128; i < 256; ++i)
    if (kGlyph[static_cast<std::size_t>(i)] == c) return static_cast<std::uint8_t>(i);
  return std::nullopt;
}

// Decodes one UTF-8 sequence at s[i], advancing i. A malformed sequence (a stray continuation byte,
// a lead byte without its continuations, an overlong form, a surrogate, anything above U+10FFFF or a
// byte above F4) gives U+FFFD and moves on by its first byte only.
constexpr char32_t decodeUtf8(std::string_view s, std::size_t& i) {
  const std::size_t start = i;
  auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (extra < 0 || b > 0xF4) return U'\uFFFD';
  char32_t c = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      i = start + 1;
      return U'\uFFFD';
    }
    c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (c < kLeast[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
    i = start + 1;
    return U'\uFFFD';
  }
  return c;
}

}  // namespace cp

// Appends the UTF-8 form of one character.
void appendUtf8(std::string& out, char32_t c);

// Mazovia bytes as UTF-8, every code by its screen glyph except CR, LF and TAB, which stay themselves.
std::string toUtf8(std::string_view mazovia);

struct Unmapped {
  std::size_t offset;  // byte offset in the UTF-8 input
  char32_t character;
};

// UTF-8 text as Mazovia bytes; CR, LF and TAB pass unchanged. The first character without a code is
// reported instead.
struct Converted {
  Text text;
  std::optional<Unmapped> unmapped;
};
Converted fromUtf8(std::string_view utf8);

// Compile-time conversion of screen texts.
template <std::size_t N>
struct Utf8Literal {
  char data[N]{};
  consteval Utf8Literal(const char (&s)[N]) {  // NOLINT: implicit on purpose, for the literal operator
    for (std::size_t i = 0; i < N; ++i) data[i] = s[i];
  }
};

template <std::size_t N>
struct MazoviaLiteral {
  std::array<char, N> bytes{};
  std::size_t size = 0;
};

template <Utf8Literal S>
consteval auto convertLiteral() {
  constexpr std::size_t n = sizeof(S.data);
  MazoviaLiteral<n> out;
  std::string_view in(S.data, n - 1);
  std::size_t i = 0;
  while (i < in.size()) {
    char32_t c = cp::decodeUtf8(in, i);
    auto code = cp::codeOf(c);
    if (!code) throw "character without a Mazovia code in a screen text";
    out.bytes[out.size++] = static_cast<char>(*code);
  }
  return out;
}

template <Utf8Literal S>
inline constexpr auto kMazovia = convertLiteral<S>();

inline namespace literals {
template <Utf8Literal S>
constexpr std::string_view operator""_mz() {
  return {kMazovia<S>.bytes.data(), kMazovia<S>.size};
}
}  // namespace literals

// One character code as a text of length one.
inline Text chr(int code) { return Text(1, static_cast<char>(static_cast<std::uint8_t>(code))); }

inline std::uint8_t byteAt(std::string_view t, std::size_t i) { return static_cast<std::uint8_t>(t[i]); }

// The codes of a text as unsigned numbers, for loops that compare codes.
inline std::span<const std::uint8_t> codesOf(std::string_view t) {
  return {reinterpret_cast<const std::uint8_t*>(t.data()), t.size()};
}

}  // namespace lk
