#include "platform/Text.h"

namespace lk {

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

static bool passesThrough(char32_t c) { return c == '\r' || c == '\n' || c == '\t'; }

std::string toUtf8(std::string_view mazovia) {
  std::string out;
  out.reserve(mazovia.size() + mazovia.size() / 4);
  for (char raw : mazovia) {
    const auto b = static_cast<unsigned char>(raw);
    if (passesThrough(b))
      out += static_cast<char>(b);
    else
      appendUtf8(out, cp::kGlyph[b]);
  }
  return out;
}

Converted fromUtf8(std::string_view utf8) {
  Converted r;
  r.text.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t at = i;
    char32_t c = cp::decodeUtf8(utf8, i);
    if (passesThrough(c)) {
      r.text += static_cast<char>(c);
      continue;
    }
    auto code = cp::codeOf(c);
    if (!code) {
      r.unmapped = Unmapped{at, c};
      return r;
    }
    r.text += static_cast<char>(*code);
  }
  return r;
}

}  // namespace lk
