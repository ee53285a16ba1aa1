#include "convert/SourceText.h"

#include <cstdio>

#include "convert/Failure.h"

namespace lk::convert {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isControl(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0); }

std::string codePointText(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// Converts one source line (no line end in it) to Mazovia, refusing what has no place in a text file.
Text convertLine(std::string_view line, std::string_view name, std::size_t lineNumber) {
  Text out;
  out.reserve(line.size());
  std::size_t i = 0;
  std::size_t column = 0;
  while (i < line.size()) {
    ++column;
    std::size_t start = i;
    char32_t c = cp::decodeUtf8(line, i);
    if (c == U'\uFFFD' && line.substr(start, i - start) != "\xEF\xBF\xBD")
      fail(name, lineNumber, column, "malformed UTF-8 (the file must be saved as UTF-8)");
    if (c == U'\r') fail(name, lineNumber, column, "CR without LF after it");
    if (isControl(c))
      fail(name, lineNumber, column,
           "control character " + codePointText(c) + (c == U'\t' ? " (TAB); use blanks" : ""));
    auto code = cp::codeOf(c);
    if (!code) fail(name, lineNumber, column, "character " + describeCharacter(c) + " has no Mazovia code");
    out += static_cast<char>(*code);
  }
  return out;
}

}  // namespace

std::string describeCharacter(char32_t c) {
  if (isControl(c) || c == U'\uFFFD') return codePointText(c);
  std::string s = "\xC2\xAB";  // «
  appendUtf8(s, c);
  s += "\xC2\xBB (" + codePointText(c) + ")";
  return s;
}

std::vector<SourceLine> readSourceLines(std::string_view utf8, std::string_view name) {
  if (utf8.starts_with(kByteOrderMark)) utf8.remove_prefix(kByteOrderMark.size());
  std::vector<SourceLine> lines;
  std::size_t number = 0;
  while (!utf8.empty()) {
    ++number;
    std::size_t end = utf8.find('\n');
    std::string_view line = utf8.substr(0, end);
    utf8.remove_prefix(end == std::string_view::npos ? utf8.size() : end + 1);
    if (line.ends_with('\r') && end != std::string_view::npos) line.remove_suffix(1);
    lines.push_back({number, convertLine(line, name, number)});
  }
  return lines;
}

Text mazoviaFromUtf8(std::string_view utf8, std::string_view name) {
  Text out;
  for (const SourceLine& line : readSourceLines(utf8, name)) {
    out += line.text;
    out += "\r\n";
  }
  return out;
}

std::string utf8FromMazovia(std::string_view bytes, std::string_view name) {
  if (std::size_t eof = bytes.find('\x1A'); eof != std::string_view::npos) bytes = bytes.substr(0, eof);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  std::size_t line = 1;
  std::size_t column = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b == '\r' || b == '\n') {
      if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      out += '\n';
      ++line;
      column = 0;
      continue;
    }
    ++column;
    if (b < 0x20 || b == 0x7F) fail(name, line, column, "control byte " + std::to_string(b));
    appendUtf8(out, cp::kGlyph[b]);
  }
  return out;
}

}  // namespace lk::convert
