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

// The bytes of a malformed sequence, for a message: never the bytes themselves, which the terminal
// showing the message would take for something else.
std::string bytesText(std::string_view bytes) {
  std::string s;
  for (char b : bytes) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%s%02X", s.empty() ? "" : " ",
                  static_cast<unsigned>(static_cast<unsigned char>(b)));
    s += buf;
  }
  return s;
}

struct Nearest {
  char32_t from;
  std::string_view to;  // in the code page: « and » are codes 174 and 175
};
constexpr Nearest kNearest[] = {
    {U'\u201E', "\xAE"},
    {U'\u201C', "\xAE"},
    {U'\u201D', "\xAF"},  // „ “ ”
    {U'\u2018', "'"},
    {U'\u2019', "'"},
    {U'\u201A', "'"},
    {U'\u2032', "'"},  // ‘ ’ ‚ ′
    {U'\u2010', "-"},
    {U'\u2011', "-"},
    {U'\u2012', "-"},
    {U'\u2013', "-"},
    {U'\u2014', "-"},
    {U'\u2015', "-"},
    {U'\u2212', "-"},  // hyphens, dashes, the minus sign
    {U'\u2026', "..."},
    {U'\u202F', " "},
    {U'\u2009', " "},  // … and thin hard blanks
    // The code page's own hard blank (255) stays itself in a text file; a test takes it as a blank.
    {U'\u00A0', " "},
};

const Nearest* nearestOf(char32_t c) {
  for (const Nearest& n : kNearest)
    if (n.from == c) return &n;
  return nullptr;
}

// Converts one source line (no line end in it) to Mazovia, noting what has no place in a text file.
Text convertLine(std::string_view line, std::string_view name, std::size_t lineNumber, Faults& faults, Mapped* mapped) {
  Text out;
  out.reserve(line.size());
  std::size_t i = 0;
  std::size_t column = 0;
  while (i < line.size()) {
    ++column;
    std::size_t start = i;
    char32_t c = cp::decodeUtf8(line, i);
    if (c == U'\uFFFD' && line.substr(start, i - start) != "\xEF\xBF\xBD") {
      // The whole run of bad bytes is one fault.
      std::size_t end = i;
      while (end < line.size()) {
        std::size_t next = end;
        if (cp::decodeUtf8(line, next) != U'\uFFFD' || line.substr(end, next - end) == "\xEF\xBF\xBD") break;
        end = next;
      }
      faults.add(name, lineNumber, column,
                 "malformed UTF-8 (bytes " + bytesText(line.substr(start, end - start)) +
                     "; the file must be saved as UTF-8)");
      i = end;
      continue;
    }
    if (c == U'\r') {
      faults.add(name, lineNumber, column, "CR without LF after it");
      continue;
    }
    if (isControl(c)) {
      faults.add(name, lineNumber, column,
                 "control character " + codePointText(c) + (c == U'\t' ? " (TAB); use blanks" : ""));
      continue;
    }
    auto code = cp::codeOf(c);
    if (!code) {
      if (const Nearest* n = nearestOf(c)) {
        out += n->to;
        if (mapped != nullptr) mapped->add(c);
        continue;
      }
      faults.add(name, lineNumber, column, "character " + describeCharacter(c) + " has no Mazovia code");
      continue;
    }
    out += static_cast<char>(*code);
  }
  return out;
}

}  // namespace

std::size_t Mapped::total() const {
  std::size_t n = 0;
  for (const auto& [from, count] : counts_) n += count;
  return n;
}

std::string Mapped::summary() const {
  const std::size_t n = total();
  if (n == 0) return {};
  std::string s = std::to_string(n) + (n == 1 ? " typographic character" : " typographic characters") +
                  " taken as the nearest of the code page:";
  bool first = true;
  for (const auto& [from, count] : counts_) {
    s += first ? " " : ", ";
    first = false;
    s += std::to_string(count) + " \xC3\x97 ";  // ×
    appendUtf8(s, from);
    s += " as ";
    const std::string_view to = nearestOf(from)->to;
    if (to == " ")
      s += "a blank";
    else
      for (char b : to) appendUtf8(s, cp::kGlyph[static_cast<unsigned char>(b)]);
  }
  return s;
}

std::string describeCharacter(char32_t c) {
  if (isControl(c) || c == U'\uFFFD') return codePointText(c);
  std::string s = "\xC2\xAB";  // «
  appendUtf8(s, c);
  s += "\xC2\xBB (" + codePointText(c) + ")";
  return s;
}

std::vector<SourceLine> readSourceLines(std::string_view utf8, std::string_view name, Faults& faults, Mapped* mapped) {
  if (utf8.starts_with(kByteOrderMark)) utf8.remove_prefix(kByteOrderMark.size());
  std::vector<SourceLine> lines;
  std::size_t number = 0;
  while (!utf8.empty()) {
    ++number;
    std::size_t end = utf8.find('\n');
    std::string_view line = utf8.substr(0, end);
    utf8.remove_prefix(end == std::string_view::npos ? utf8.size() : end + 1);
    if (line.ends_with('\r') && end != std::string_view::npos) line.remove_suffix(1);
    lines.push_back({number, convertLine(line, name, number, faults, mapped)});
  }
  return lines;
}

std::vector<SourceLine> readSourceLines(std::string_view utf8, std::string_view name, Mapped* mapped) {
  Faults faults;
  std::vector<SourceLine> lines = readSourceLines(utf8, name, faults, mapped);
  faults.check();
  return lines;
}

Text mazoviaFromUtf8(std::string_view utf8, std::string_view name, Mapped* mapped) {
  Text out;
  for (const SourceLine& line : readSourceLines(utf8, name, mapped)) {
    out += line.text;
    out += "\r\n";
  }
  return out;
}

bool looksLikeTrainerFile(std::string_view bytes) {
  if (std::size_t eof = bytes.find('\x1A'); eof != std::string_view::npos) bytes = bytes.substr(0, eof);
  if (bytes.empty() || bytes.find("\r\n") == std::string_view::npos) return false;
  // Bytes that are no UTF-8 (Mazovia letters), or lines that are all records of TEST.TXT or RAPORT.
  std::size_t i = 0;
  bool utf8 = true;
  while (i < bytes.size() && utf8) {
    const std::size_t start = i;
    utf8 = cp::decodeUtf8(bytes, i) != U'\uFFFD' || bytes.substr(start, i - start) == "\xEF\xBF\xBD";
  }
  if (!utf8) return true;
  std::size_t lines = 0, records = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(at, end - at);
    at = end + 2;
    ++lines;
    std::size_t d = line.starts_with('-') ? 1 : 0;
    const std::size_t digits = d;
    while (d < line.size() && line[d] >= '0' && line[d] <= '9') ++d;
    const bool number = d > digits;
    if (number && (d == line.size() || line.substr(d).starts_with(",\""))) ++records;
  }
  return lines > 0 && records == lines;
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
