#include "convert/RulesText.h"

#include <string>
#include <vector>

#include "convert/Failure.h"
#include "convert/SourceText.h"

namespace lk::convert {

Text buildRules(std::string_view utf8, std::string_view name, Mapped* mapped) {
  std::vector<SourceLine> lines = readSourceLines(utf8, name, mapped);
  if (lines.empty()) fail(name, 0, 0, "no page in the rules");
  std::size_t pageStart = 0;  // source line of the page's first line
  std::size_t pageLines = 0;
  std::size_t blueSwitches = 0, redSwitches = 0;
  std::size_t blueAt = 0, redAt = 0;  // where the emphasis last went on
  for (const SourceLine& line : lines) {
    bool firstOfPage = pageLines == 0;
    if (line.text.starts_with('*')) {
      if (firstOfPage)
        fail(name, line.number, 1, "a page may not begin with \"*\" (it would be shown; two separators in a row?)");
      if (blueSwitches % 2) fail(name, blueAt, 0, "blue emphasis (\") not closed on its page");
      if (redSwitches % 2) fail(name, redAt, 0, "red emphasis (@) not closed on its page");
      pageLines = 0;
      continue;
    }
    if (firstOfPage) pageStart = line.number;
    if (++pageLines > kPageLines)
      fail(name, line.number, 0, "page from line " + std::to_string(pageStart) + " has more than 21 lines");
    std::size_t shown = 0;
    for (char c : line.text) {
      if (c == '"') {
        if (++blueSwitches % 2) blueAt = line.number;
      } else if (c == '@') {
        if (++redSwitches % 2) redAt = line.number;
      } else {
        ++shown;
      }
    }
    if (shown > kShownChars)
      fail(name, line.number, 0, std::to_string(shown) + " characters shown; a rules line has room for 78");
  }
  if (pageLines > 0) fail(name, lines.back().number, 0, "the last page has no separator line (\"*\") after it");
  Text out;
  for (const SourceLine& line : lines) out += line.text + "\r\n";
  return out;
}

}  // namespace lk::convert
