#include "platform/testkit/Picture.h"

#include <algorithm>
#include <optional>

namespace lk::picture {

namespace {

// A block as rows of cells, each cell the UTF-8 text of one glyph.
using Row = std::vector<std::string>;

std::vector<Row> rowsOf(std::string_view block) {
  if (!block.empty() && block.front() == '\n') block.remove_prefix(1);
  std::vector<Row> rows;
  if (block.empty()) return rows;
  rows.emplace_back();
  std::size_t i = 0;
  while (i < block.size()) {
    if (block[i] == '\n') {
      rows.emplace_back();
      ++i;
      continue;
    }
    const std::size_t start = i;
    cp::decodeUtf8(block, i);
    rows.back().emplace_back(block.substr(start, i - start));
  }
  return rows;
}

std::string glyphOf(const Cell& c) {
  std::string g;
  appendUtf8(g, cp::kGlyph[c.code]);
  return g;
}

bool blank(std::string_view glyph) { return glyph == " "; }

// The pair a cell shows, in the legend's terms: a blinking foreground as 16..31, the background 0..7.
struct Shown {
  int fg;
  int bg;
  bool operator==(const Shown&) const = default;
};
Shown shownOf(const Cell& c) { return {c.foreground() + (c.blinking() ? 16 : 0), c.background()}; }
Shown shownOf(const Ink& ink) { return {ink.fg, ink.bg & 7}; }

std::optional<Ink> inkFor(std::span<const Ink> legend, char letter) {
  for (const Ink& ink : legend)
    if (ink.letter == letter) return ink;
  return std::nullopt;
}

char letterFor(std::span<const Ink> legend, const Cell& c) {
  for (const Ink& ink : legend)
    if (shownOf(ink) == shownOf(c)) return ink.letter;
  return '?';
}

std::string pairText(Shown p) { return std::to_string(p.fg) + " on " + std::to_string(p.bg); }

std::string joined(const Row& cells) {
  std::string s;
  for (const std::string& c : cells) s += c;
  return s;
}

std::string marks(const std::vector<bool>& differs) {
  std::string s;
  for (bool d : differs) s += d ? '^' : ' ';
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

std::string compare(const Screen& screen, At at, std::string_view text, std::string_view colours,
                    std::span<const Ink> legend) {
  const std::vector<Row> want = rowsOf(text);
  const std::vector<Row> paint = rowsOf(colours);
  if (!want.empty() && !paint.empty() && want.size() != paint.size())
    return "the picture has " + std::to_string(want.size()) + " text rows but " + std::to_string(paint.size()) +
           " colour rows\n";
  const int rows = static_cast<int>(std::max(want.size(), paint.size()));
  std::size_t width = 0;
  for (const Row& r : want) width = std::max(width, r.size());
  for (const Row& r : paint) width = std::max(width, r.size());
  const int cols = static_cast<int>(width);
  if (cols == 0) return "the picture is empty\n";
  if (at.row < 1 || at.col < 1 || at.row + rows - 1 > Screen::kRows || at.col + cols - 1 > Screen::kCols)
    return "the picture of " + std::to_string(rows) + " rows by " + std::to_string(cols) + " columns at " +
           std::to_string(at.row) + ", " + std::to_string(at.col) + " does not fit the screen\n";
  for (std::size_t r = 0; r < paint.size(); ++r) {
    for (const std::string& letter : paint[r])
      if (!blank(letter) && (letter.size() != 1 || !inkFor(legend, letter[0])))
        return "colour row " + std::to_string(r + 1) + " uses \"" + letter + "\", which the legend lacks\n";
  }

  std::string report;
  std::vector<Shown> strangers;  // pairs on the screen that the legend has no letter for
  bool coloursDiffer = false;
  for (int r = 0; r < rows; ++r) {
    const int row = at.row + r;
    const auto ri = static_cast<std::size_t>(r);
    if (!want.empty()) {
      Row wanted = want[ri];
      wanted.resize(width, " ");
      Row shown;
      std::vector<bool> differs;
      bool any = false;
      for (int c = 0; c < cols; ++c) {
        const std::string g = glyphOf(screen.cell(row, at.col + c));
        const bool d = g != wanted[static_cast<std::size_t>(c)];
        shown.push_back(g);
        differs.push_back(d);
        any = any || d;
      }
      if (any)
        report += "  row " + std::to_string(row) + ", text\n    want: " + joined(wanted) +
                  "\n    show: " + joined(shown) + "\n          " + marks(differs) + "\n";
    }
    if (!paint.empty()) {
      std::string wanted, shown;
      std::vector<bool> differs;
      bool any = false;
      for (int c = 0; c < cols; ++c) {
        const Cell& cell = screen.cell(row, at.col + c);
        const auto ci = static_cast<std::size_t>(c);
        const std::string letter = ci < paint[ri].size() ? paint[ri][ci] : " ";
        const char have = letterFor(legend, cell);
        if (have == '?' && std::find(strangers.begin(), strangers.end(), shownOf(cell)) == strangers.end())
          strangers.push_back(shownOf(cell));
        const bool d = !blank(letter) && shownOf(*inkFor(legend, letter[0])) != shownOf(cell);
        wanted += letter;
        shown += have;
        differs.push_back(d);
        any = any || d;
      }
      coloursDiffer = coloursDiffer || any;
      if (any)
        report += "  row " + std::to_string(row) + ", colours\n    want: " + wanted + "\n    show: " + shown +
                  "\n          " + marks(differs) + "\n";
    }
  }
  if (report.empty()) return report;

  std::string head = "the screen differs from the picture at " + std::to_string(at.row) + ", " +
                     std::to_string(at.col) + " (rows " + std::to_string(at.row) + ".." +
                     std::to_string(at.row + rows - 1) + ", columns " + std::to_string(at.col) + ".." +
                     std::to_string(at.col + cols - 1) + "):\n";
  if (coloursDiffer) {
    report += "  legend:";
    for (const Ink& ink : legend) report += std::string(" ") + ink.letter + " " + pairText({ink.fg, ink.bg}) + ";";
    for (Shown p : strangers) report += " ? " + pairText(p) + ";";
    report.back() = '\n';
  }
  return head + report;
}

Blocks capture(const Screen& screen, At at, int rows, int cols, std::span<const Ink> legend) {
  Blocks b;
  for (int r = 0; r < rows; ++r) {
    b.text += '\n';
    b.colours += '\n';
    for (int c = 0; c < cols; ++c) {
      const Cell& cell = screen.cell(at.row + r, at.col + c);
      b.text += glyphOf(cell);
      b.colours += letterFor(legend, cell);
    }
  }
  return b;
}

}  // namespace lk::picture
