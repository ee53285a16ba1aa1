#include "furniture/Furniture.h"

#include "furniture/Restart.h"

namespace lk {

void setColours(Screen& s, Colours c) { s.setColours(c.fg, c.bg); }

void errorBeep(Pc& pc) { pc.tone(500, 1); }

void selectClick(Pc& pc) { pc.tone(1900, 0.2); }

Key waitKeyOrEscape(Pc& pc) {
  Key k = pc.waitKey();
  if (k == keys::Esc) enterMainMenu(pc);
  return k;
}

void drawShadow(Screen& s, int top, int bottom, int left, int right) {
  setColours(s, colour::kShadow);
  for (int r = top + 1; r <= bottom; ++r) {
    s.setCursor(r, right + 1);
    s.writeText(repeatChar(2, 0));
  }
  if (bottom + 1 <= Screen::kRows) {
    s.setCursor(bottom + 1, left + 2);
    s.writeText(repeatChar(right - left + 1, 0));
  }
}

void drawMessageBox(Screen& s, int row, int col) {
  constexpr int kInner = 30;
  setColours(s, colour::kMessage);
  drawBox(s, row, col, kInner, 3, box::kSingle);
  drawShadow(s, row, row + 4, col, col + kInner + 1);
  setColours(s, colour::kMessage);
}

void drawWindowFrame(Screen& s, int top, int innerHeight, std::string_view title) {
  constexpr int kInner = 75;  // columns 3..77
  setColours(s, colour::kItem);
  s.setCursor(top, 2);
  s.writeLine(topLine(box::kDouble, kInner));
  if (!title.empty()) {
    setColours(s, colour::kHotLetter);
    s.setCursor(top, 5);
    s.writeLine(title);
  }
  setColours(s, colour::kItem);
  for (int r = top + 1; r <= top + innerHeight; ++r) {
    s.setCursor(r, 2);
    s.writeLine(sideLine(box::kDouble, kInner));
  }
  s.setCursor(top + innerHeight + 1, 2);
  s.writeLine(bottomLine(box::kDouble, kInner));
}

Items splitItems(std::string_view list) {
  Items items;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = list.find(',', start);
    items.emplace_back(list.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return items;
}

int barColumn(int i, int columnOffset) {
  static constexpr int kSlots[] = {1, 26, 51};
  return kSlots[i - 1] + columnOffset;
}

void drawMenuItem(Screen& s, const Items& items, int i, int col, int row) {
  const Text& item = items.at(static_cast<std::size_t>(i - 1));
  setColours(s, colour::kItem);
  s.setCursor(row, col);
  s.writeText(item);
  setColours(s, colour::kHotLetter);
  s.setCursor(row, col);
  s.writeText(item.substr(0, 1));
}

void highlightMenuItem(Screen& s, const Items& items, int i, int col, int row) {
  setColours(s, colour::kHighlight);
  s.setCursor(row, col);
  s.writeText(items.at(static_cast<std::size_t>(i - 1)));
  setColours(s, colour::kItem);
}

void drawBarItem(Screen& s, const Items& items, int i, int columnOffset, int row) {
  drawMenuItem(s, items, i, barColumn(i, columnOffset), row);
}

void highlightBarItem(Screen& s, const Items& items, int i, int columnOffset, int row) {
  highlightMenuItem(s, items, i, barColumn(i, columnOffset), row);
}

Text statusLine(bool across, bool mainLevel) {
  constexpr std::string_view kStart = "    Wybór: PgUp, PgDn, Home, End lub "_mz;
  Text t(kStart);
  t += chr(across ? 26 : 24);
  t += ", ";
  t += chr(across ? 27 : 25);
  t += mainLevel ? ", potwierdzenie ENTER, ESC - Exit    " : ", potwierdzenie ENTER, ESC - Menu    ";
  return t;
}

void runSubmenu(Pc& pc, std::string_view list, SubmenuLayout layout, const SubmenuLoop& loop) {
  static constexpr std::size_t kItemWidth = 11;
  Items items = splitItems(list);
  for (Text& item : items)
    if (item.size() < kItemWidth) item.resize(kItemWidth, ' ');
  if (layout == SubmenuLayout::DropDown)
    for (int i = 1; i <= static_cast<int>(items.size()); ++i) drawMenuItem(pc.screen, items, i, 54, 3 + i);
  loop(pc, items, 1);
  // The key loops end their screen themselves; one that came back ends here the same way.
  enterMainMenu(pc);
}

}  // namespace lk
