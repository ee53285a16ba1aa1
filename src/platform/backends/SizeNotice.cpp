#include "platform/backends/SizeNotice.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace lk {
namespace {

// Polish plural of a count: 1 kolumna, 2 kolumny, 5 kolumn, 22 kolumny, 12 kolumn.
std::string counted(int n, const char* one, const char* few, const char* many) {
  const int units = n % 10;
  const int tens = n % 100;
  const char* word = n == 1 ? one : (units >= 2 && units <= 4 && (tens < 12 || tens > 14)) ? few : many;
  return std::to_string(n) + " " + word;
}

std::size_t glyphsIn(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// Byte offset of glyph `n` of a UTF-8 text (its size when it has fewer).
std::size_t glyphOffset(std::string_view utf8, std::size_t n) {
  std::size_t at = 0;
  for (; at < utf8.size(); ++at)
    if ((static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80 && n-- == 0) break;
  return at;
}

// The paragraphs laid out in lines of at most `width` glyphs, broken between words; a word that is
// longer than a line is cut. `cut` tells whether one had to be.
std::vector<std::string> wrap(const std::vector<std::string>& paragraphs, std::size_t width, bool& cut) {
  std::vector<std::string> lines;
  cut = false;
  for (const std::string& paragraph : paragraphs) {
    std::string line;
    std::size_t start = 0;
    while (start < paragraph.size()) {
      std::size_t end = paragraph.find(' ', start);
      if (end == std::string::npos) end = paragraph.size();
      std::string word = paragraph.substr(start, end - start);
      start = end + 1;
      if (!line.empty() && glyphsIn(line) + 1 + glyphsIn(word) <= width) {
        line += " " + word;
        continue;
      }
      if (!line.empty()) lines.push_back(line);
      while (glyphsIn(word) > width) {
        cut = true;
        std::size_t at = glyphOffset(word, width);
        lines.push_back(word.substr(0, at));
        word.erase(0, at);
      }
      line = word;
    }
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace

// What the window too small for the screen shows: what is needed, what the window has, and how to
// leave, fitted to the window.
std::vector<std::string> noticeLines(int cols, int rows) {
  const auto width = static_cast<std::size_t>(std::max(cols, 1));
  const auto height = static_cast<std::size_t>(std::max(rows, 1));
  const std::vector<std::string> full = {
      "Okno terminala jest za małe.",
      "Potrzeba 80 kolumn i 25 wierszy, a okno ma " + counted(cols, "kolumnę", "kolumny", "kolumn") + " i " +
          counted(rows, "wiersz", "wiersze", "wierszy") + ".",
      "Powiększ okno albo naciśnij Ctrl-C, aby zakończyć.",
  };
  const std::vector<std::string> oneLine = {"Okno za małe: " + std::to_string(cols) + "x" + std::to_string(rows) +
                                            ", trzeba 80x25. Ctrl-C: koniec."};
  const std::vector<std::string> brief = {
      "Okno " + std::to_string(cols) + "x" + std::to_string(rows) + ",",
      "trzeba 80x25.",
      "Ctrl-C: koniec.",
  };
  bool cut = false;
  for (const auto* variant : {&full, &oneLine}) {
    std::vector<std::string> lines = wrap(*variant, width, cut);
    if (!cut && lines.size() <= height) return lines;
  }
  std::vector<std::string> lines = wrap(brief, width, cut);
  if (lines.size() > height) lines.resize(height);
  return lines;
}

}  // namespace lk
