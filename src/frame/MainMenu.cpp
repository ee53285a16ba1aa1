#include "frame/MainMenu.h"

#include "frame/Leave.h"
#include "furniture/Furniture.h"
#include "furniture/Requests.h"
#include "furniture/Restart.h"
#include "furniture/Unreachable.h"

namespace lk {

namespace {

constexpr int kBarRow = 2;
constexpr int kBarOffset = 3;

Items mainItems() { return splitItems(" Wybór testu , Zasady pisowni , Aktualizacja "_mz); }

constexpr int kBarFirst = 4;  // row 2 of the bar, as far as the screens below the main menu write it
constexpr int kBarLast = 77;
constexpr int kHelpMarkColumn = 69;
constexpr std::string_view kHelpMark = "F1 - help";

int itemFirst(int i) { return barColumn(i, kBarOffset); }
int itemLast(const Items& items, int i) {
  return itemFirst(i) + static_cast<int>(items[static_cast<std::size_t>(i - 1)].size()) - 1;
}

// Row 2 from column `from` to `to` as the main screen shows it: the items at their slots and the help
// mark, with blanks between.
Text barText(const Items& items, int from, int to) {
  Text row(kBarLast - kBarFirst + 1, ' ');
  for (int i = 1; i <= static_cast<int>(items.size()); ++i)
    row.replace(static_cast<std::size_t>(itemFirst(i) - kBarFirst), items[static_cast<std::size_t>(i - 1)].size(),
                items[static_cast<std::size_t>(i - 1)]);
  row.replace(kHelpMarkColumn - kBarFirst, kHelpMark.size(), kHelpMark);
  return row.substr(static_cast<std::size_t>(from - kBarFirst), static_cast<std::size_t>(to - from + 1));
}

// Moves wrap around at both ends; the main menu has no letter keys.
constexpr KeyBinding kMainMenuKeys[] = {
    {keys::Left, Request::Previous}, {keys::Right, Request::Next},    {keys::Space, Request::Next},
    {keys::Home, Request::First},    {keys::PgUp, Request::First},    {keys::End, Request::Last},
    {keys::PgDn, Request::Last},     {keys::Enter, Request::Confirm}, {keys::Esc, Request::Back},
};

}  // namespace

void drawMainScreen(Screen& s) {
  setColours(s, colour::kWorkArea);
  s.clearScreen();
  setColours(s, colour::kFrame);
  s.setCursor(1, 1);
  s.showCursor(false);
  drawBox(s, 1, 1, 78, 1, box::kDouble);
  setColours(s, colour::kItem);
  s.setCursor(1, 31);
  s.writeText("TEST Z LEKSOTRONU");
  s.setCursor(3, 76);
  s.writeText(kAuthorMark);
  s.setCursor(2, 69);
  s.showCursor(false);
  setColours(s, colour::kBlinkingLabel);
  s.writeText("F1 - help");
  s.setCursor(23, 2);
  setColours(s, colour::kItem);
  s.writeText(statusLine(true, true));
  Items items = mainItems();
  for (int i = 1; i <= 3; ++i) drawBarItem(s, items, i, kBarOffset, kBarRow);
}

void showUpdatePreview(Screen& s) {
  setColours(s, colour::kFrame);
  drawBox(s, 3, 52, 13, 2, box::kDoubleHanging);
  setColours(s, colour::kItem);
  s.setCursor(4, 54);
  s.writeText("Dopisywanie");
  s.setCursor(5, 54);
  s.writeText("Usuwanie");
}

void hideUpdatePreview(Screen& s) {
  setColours(s, colour::kFrame);
  s.setCursor(3, 51);
  s.writeText(horizontals(box::kDouble, 17));
  setColours(s, colour::kWorkArea);
  for (int r = 4; r <= 6; ++r) {
    s.setCursor(r, 51);
    s.writeText(repeatChar(17, 0));
  }
}

void redrawTitleFrameBottom(Screen& s) {
  setColours(s, colour::kFrame);
  s.setCursor(3, 1);
  s.writeText(chr(box::kDouble.bottomLeft));
  s.setCursor(3, 2);
  s.writeText(horizontals(box::kDouble, 78));
  s.setCursor(3, 76);
  setColours(s, colour::kItem);
  s.writeText(kAuthorMark);
}

void drawDimmedBar(Screen& s, BarLook look) {
  const Items items = mainItems();
  s.setCursor(kBarRow, kBarFirst);
  switch (look) {
    case BarLook::Exit:
      setColours(s, colour::kFrame);
      s.writeText(barText(items, kBarFirst, kBarLast));
      break;
    case BarLook::ChoosingTest:
      setColours(s, colour::kBlinkingLabel);
      s.writeText(barText(items, kBarFirst, itemLast(items, 1)));
      setColours(s, colour::kFrame);
      s.writeLine(barText(items, itemLast(items, 1) + 1, kBarLast));
      break;
    case BarLook::Updating: {
      // The item's name without its blanks.
      const int first = itemFirst(3) + 1, last = itemLast(items, 3) - 1;
      setColours(s, colour::kFrame);
      s.writeText(barText(items, kBarFirst, first - 1));
      setColours(s, colour::kBlinkingLabel);
      s.writeLine(barText(items, first, last));
      break;
    }
    case BarLook::Deleting: {
      Text row = barText(items, kBarFirst, kBarLast);
      const int first = itemFirst(3) + 1, last = itemLast(items, 3) - 1;
      row.replace(static_cast<std::size_t>(first - kBarFirst), static_cast<std::size_t>(last - first + 1),
                  static_cast<std::size_t>(last - first + 1), ' ');
      setColours(s, colour::kFrame);
      s.writeLine(row);
      s.setCursor(kBarRow, 50);
      setColours(s, colour::kBlinkingLabel);
      s.writeLine(" Usuwanie testu  ");
      break;
    }
  }
}

void runMainMenu(Pc& pc, const Destinations& go) {
  Screen& s = pc.screen;
  const Items items = mainItems();
  auto draw = [&](int i) { drawBarItem(s, items, i, kBarOffset, kBarRow); };
  MenuDriver menu(pc, {kMainMenuKeys, static_cast<int>(items.size())}, 1, [&](int from, int to) {
    draw(from);
    highlightBarItem(s, items, to, kBarOffset, kBarRow);
    // The preview hangs under the third item exactly while it is highlighted.
    if (to == 3)
      showUpdatePreview(s);
    else
      hideUpdatePreview(s);
  });

  selectClick(pc);
  highlightBarItem(s, items, menu.selection(), kBarOffset, kBarRow);
  // F1 runs between two steps of this loop, while `menu` is alive.
  if (go.showMainHelp) {
    pc.keyboard.setKeyTrap(1, [&pc, &go, &menu] { go.showMainHelp(pc, menu.selection()); });
    pc.keyboard.questionMarkAsF1();
  }
  for (bool finished = false; !finished;) {
    if (go.showMainHelp) pc.keyboard.keyTrapOn(1);
    switch (menu.takeKey()) {
      case Request::Confirm: finished = true; break;
      case Request::Back:
        resetProgramState(pc);
        if (!go.runExitMenu) leaveProgram(pc);
        go.runExitMenu(pc);
        unreachable();
      default: break;
    }
  }

  const int selection = menu.selection();
  draw(selection);
  setColours(s, colour::kItem);
  const Destinations::Screen* next = nullptr;
  switch (selection) {
    case 1:
      setColours(s, colour::kWorkArea);
      next = &go.chooseTestKind;
      break;
    case 2: next = &go.showRules; break;
    default: next = &go.runUpdateMenu; break;
  }
  if (*next) (*next)(pc);
  // Every screen ends in a clean restart; one that came back (or is missing) ends the same way.
  setColours(s, colour::kConsole);
  enterMainMenu(pc);
}

}  // namespace lk
