#include "frame/MainMenu.h"

#include "frame/Furniture.h"
#include "frame/Leave.h"
#include "frame/Restart.h"
#include "frame/Unreachable.h"

namespace lk {

namespace {

constexpr int kBarRow = 2;
constexpr int kBarOffset = 3;

Items mainItems() { return splitItems(" Wybór testu , Zasady pisowni , Aktualizacja "_mz); }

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

void runMainMenu(Pc& pc, const Destinations& go) {
  Screen& s = pc.screen;
  const Items items = mainItems();
  const int n = static_cast<int>(items.size());
  int selection = 1;
  auto draw = [&](int i) { drawBarItem(s, items, i, kBarOffset, kBarRow); };
  auto highlight = [&](int i) {
    selectClick(pc);
    highlightBarItem(s, items, i, kBarOffset, kBarRow);
  };

  highlight(selection);
  // F1 runs between two steps of this loop, while `selection` is alive.
  if (go.showMainHelp) {
    pc.keyboard.setKeyTrap(1, [&pc, &go, &selection] { go.showMainHelp(pc, selection); });
    pc.keyboard.questionMarkAsF1();
  }
  for (bool finished = false; !finished;) {
    if (go.showMainHelp) pc.keyboard.keyTrapOn(1);
    Key k = pc.waitKey();
    if (k == keys::Left) {
      draw(selection);
      if (--selection == 0) {
        selection = n;
        showUpdatePreview(s);
      }
      highlight(selection);
      if (selection != 3) hideUpdatePreview(s);
    } else if (k == keys::Right || k == keys::Space) {
      hideUpdatePreview(s);
      draw(selection);
      if (++selection > n) selection = 1;
      highlight(selection);
      if (selection == 3) showUpdatePreview(s);
    } else if (k == keys::Home || k == keys::PgUp) {
      hideUpdatePreview(s);
      draw(selection);
      selection = 1;
      highlight(1);
    } else if (k == keys::End || k == keys::PgDn) {
      draw(selection);
      selection = 3;
      highlight(3);
      showUpdatePreview(s);
    } else if (k.isExtended()) {
      // no meaning here, and no sound
    } else if (k == keys::Enter) {
      finished = true;
    } else if (k == keys::Esc) {
      resetProgramState(pc);
      if (!go.runExitMenu) leaveProgram(pc);
      go.runExitMenu(pc);
      unreachable();
    } else {
      errorBeep(pc);
    }
  }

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
