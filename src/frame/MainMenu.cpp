#include "frame/MainMenu.h"

#include "frame/Furniture.h"
#include "frame/Leave.h"
#include "frame/Restart.h"

namespace lk {

namespace {

constexpr int kBarRow = 2;
constexpr int kBarOffset = 3;

Items mainItems() { return splitItems(" Wybór testu , Zasady pisowni , Aktualizacja "_mz); }

}  // namespace

void drawMainScreen(Pc& pc) {
  Screen& s = pc.screen;
  setColours(pc, colour::kWorkArea);
  s.clearScreen();
  setColours(pc, colour::kFrame);
  s.setCursor(1, 1);
  s.showCursor(false);
  s.writeText(chr(201) + repeatChar(78, 205) + chr(187));
  s.writeText(chr(186) + repeatChar(78, 0) + chr(186));
  s.writeText(chr(200) + repeatChar(78, 205) + chr(188));
  setColours(pc, colour::kItem);
  s.setCursor(1, 31);
  s.writeText("TEST Z LEKSOTRONU");
  s.setCursor(3, 76);
  s.writeText(kAuthorMark);
  s.setCursor(2, 69);
  s.showCursor(false);
  setColours(pc, colour::kBlinkingLabel);
  s.writeText("F1 - help");
  s.setCursor(23, 2);
  setColours(pc, colour::kItem);
  s.writeText(statusLine(true, true));
  Items items = mainItems();
  for (int i = 1; i <= 3; ++i) drawBarItem(pc, items, i, kBarOffset, kBarRow);
}

void showUpdatePreview(Pc& pc) {
  Screen& s = pc.screen;
  setColours(pc, colour::kFrame);
  s.setCursor(3, 52);
  s.writeText(chr(203) + repeatChar(13, 205) + chr(203));
  for (int r = 4; r <= 5; ++r) {
    s.setCursor(r, 52);
    s.writeText(chr(186) + repeatChar(13, 0) + chr(186));
  }
  s.setCursor(6, 52);
  s.writeText(chr(200) + repeatChar(13, 205) + chr(188));
  setColours(pc, colour::kItem);
  s.setCursor(4, 54);
  s.writeText("Dopisywanie");
  s.setCursor(5, 54);
  s.writeText("Usuwanie");
}

void hideUpdatePreview(Pc& pc) {
  Screen& s = pc.screen;
  setColours(pc, colour::kFrame);
  s.setCursor(3, 51);
  s.writeText(repeatChar(17, 205));
  setColours(pc, colour::kWorkArea);
  for (int r = 4; r <= 6; ++r) {
    s.setCursor(r, 51);
    s.writeText(repeatChar(17, 0));
  }
}

void runMainMenu(Pc& pc, const Destinations& go) {
  const Items items = mainItems();
  const int n = static_cast<int>(items.size());
  int selection = 1;
  auto draw = [&](int i) { drawBarItem(pc, items, i, kBarOffset, kBarRow); };
  auto highlight = [&](int i) { highlightBarItem(pc, items, i, kBarOffset, kBarRow); };

  highlight(selection);
  if (go.showMainHelp) pc.keyboard.setKeyTrap(1, [&pc, &go, &selection] { go.showMainHelp(pc, selection); });
  for (bool finished = false; !finished;) {
    if (go.showMainHelp) pc.keyboard.keyTrapOn(1);
    Key k = pc.waitKey();
    if (k == keys::Left) {
      draw(selection);
      if (--selection == 0) {
        selection = n;
        showUpdatePreview(pc);
      }
      highlight(selection);
      if (selection != 3) hideUpdatePreview(pc);
    } else if (k == keys::Right || k == keys::Space) {
      hideUpdatePreview(pc);
      draw(selection);
      if (++selection > n) selection = 1;
      highlight(selection);
      if (selection == 3) showUpdatePreview(pc);
    } else if (k == keys::Home || k == keys::PgUp) {
      hideUpdatePreview(pc);
      draw(selection);
      selection = 1;
      highlight(1);
    } else if (k == keys::End || k == keys::PgDn) {
      draw(selection);
      selection = 3;
      highlight(3);
      showUpdatePreview(pc);
    } else if (k.isExtended()) {
      // no meaning here, and no sound
    } else if (k == keys::Enter) {
      finished = true;
    } else if (k == keys::Esc) {
      resetProgramState(pc);
      if (go.runExitMenu) go.runExitMenu(pc);
      leaveProgram(pc);
    } else {
      errorBeep(pc);
    }
  }

  draw(selection);
  setColours(pc, colour::kItem);
  Destinations::Screen next = nullptr;
  switch (selection) {
    case 1:
      setColours(pc, colour::kWorkArea);
      next = go.chooseTestKind;
      break;
    case 2:
      next = go.showRules;
      break;
    default:
      next = go.runUpdateMenu;
      break;
  }
  if (next) next(pc);
  setColours(pc, Colours{15, 0});
  enterMainMenu(pc);
}

}  // namespace lk
