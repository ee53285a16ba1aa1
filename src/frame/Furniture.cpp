#include "frame/Furniture.h"

#include "frame/Restart.h"

namespace lk {

void setColours(Pc& pc, Colours c) { pc.screen.setColours(c.fg, c.bg); }

void errorBeep(Pc& pc) { pc.tone(500, 1); }

void selectClick(Pc& pc) { pc.tone(1900, 0.2); }

Key waitKeyOrEscape(Pc& pc) {
  Key k = pc.waitKey();
  if (k == keys::Esc) enterMainMenu(pc);
  return k;
}

void drawShadow(Pc& pc, int top, int bottom, int left, int right) {
  Screen& s = pc.screen;
  setColours(pc, colour::kShadow);
  for (int r = top + 1; r <= bottom; ++r) {
    s.setCursor(r, right + 1);
    s.writeText(repeatChar(2, 0));
  }
  if (bottom + 1 <= Screen::kRows) {
    s.setCursor(bottom + 1, left + 2);
    s.writeText(repeatChar(right - left + 1, 0));
  }
}

void drawMessageBox(Pc& pc, int row, int col) {
  Screen& s = pc.screen;
  errorBeep(pc);
  setColours(pc, colour::kMessage);
  s.setCursor(row, col);
  s.writeText(chr(218) + repeatChar(30, 196) + chr(191));
  for (int r = row + 1; r <= row + 3; ++r) {
    setColours(pc, colour::kMessage);
    s.setCursor(r, col);
    s.writeText(chr(179) + repeatChar(30, 0) + chr(179));
    setColours(pc, colour::kShadow);
    s.writeText(repeatChar(2, 0));
  }
  setColours(pc, colour::kMessage);
  s.setCursor(row + 4, col);
  s.writeText(chr(192) + repeatChar(30, 196) + chr(217));
  setColours(pc, colour::kShadow);
  s.writeText(repeatChar(2, 0));
  s.setCursor(row + 5, col + 2);
  s.writeText(repeatChar(32, 0));
  setColours(pc, colour::kMessage);
}

void drawLineBox(Pc& pc, int top, int left, int innerWidth) {
  Screen& s = pc.screen;
  s.setCursor(top, left);
  s.writeText(chr(218) + repeatChar(innerWidth, 196) + chr(191));
  s.setCursor(top + 1, left);
  s.writeText(chr(179) + repeatChar(innerWidth, 0) + chr(179));
  s.setCursor(top + 2, left);
  s.writeText(chr(192) + repeatChar(innerWidth, 196) + chr(217));
}

void drawWindowFrame(Pc& pc, int top, int innerHeight, std::string_view title) {
  Screen& s = pc.screen;
  setColours(pc, colour::kItem);
  s.setCursor(top, 2);
  s.writeLine(chr(201) + repeatChar(75, 205) + chr(187));
  if (!title.empty()) {
    setColours(pc, colour::kHotLetter);
    s.setCursor(top, 5);
    s.writeLine(title);
  }
  setColours(pc, colour::kItem);
  for (int r = top + 1; r <= top + innerHeight; ++r) {
    s.setCursor(r, 2);
    s.writeLine(chr(186) + repeatChar(75, 0) + chr(186));
  }
  s.setCursor(top + innerHeight + 1, 2);
  s.writeLine(chr(200) + repeatChar(75, 205) + chr(188));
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

void drawMenuItem(Pc& pc, const Items& items, int i, int col, int row) {
  const Text& item = items.at(static_cast<std::size_t>(i - 1));
  Screen& s = pc.screen;
  setColours(pc, colour::kItem);
  s.setCursor(row, col);
  s.writeText(item);
  setColours(pc, colour::kHotLetter);
  s.setCursor(row, col);
  s.writeText(item.substr(0, 1));
}

void highlightMenuItem(Pc& pc, const Items& items, int i, int col, int row) {
  selectClick(pc);
  Screen& s = pc.screen;
  setColours(pc, colour::kHighlight);
  s.setCursor(row, col);
  s.writeText(items.at(static_cast<std::size_t>(i - 1)));
  setColours(pc, colour::kItem);
}

void drawBarItem(Pc& pc, const Items& items, int i, int columnOffset, int row) {
  drawMenuItem(pc, items, i, barColumn(i, columnOffset), row);
}

void highlightBarItem(Pc& pc, const Items& items, int i, int columnOffset, int row) {
  highlightMenuItem(pc, items, i, barColumn(i, columnOffset), row);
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
    for (int i = 1; i <= static_cast<int>(items.size()); ++i) drawMenuItem(pc, items, i, 54, 3 + i);
  loop(pc, items, 1);
  // The key loops end their screen themselves; one that came back ends here the same way.
  enterMainMenu(pc);
}

}  // namespace lk
