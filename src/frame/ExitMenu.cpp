// The exit menu over the dimmed main screen, with "Wyjście" (the end of the program) and "OS Shell"
// (the command interpreter, then back to the main menu).
#include "frame/Furniture.h"
#include "frame/Leave.h"
#include "frame/MainMenu.h"
#include "frame/Restart.h"
#include "frame/Screens.h"

namespace lk {

namespace {

constexpr int kMenuRow = 13;
constexpr int kLeaveColumn = 27;
constexpr int kShellColumn = 45;
constexpr int kLeave = 1;
constexpr int kShell = 2;

void dimMainScreen(Pc& pc) {
  Screen& s = pc.screen;
  setColours(pc, colour::kFrame);
  s.setCursor(2, 4);
  s.writeText(" Wybór testu              Zasady pisowni           Aktualizacja  F1 - help"_mz);
  hideUpdatePreview(pc);
  // Only the movement keys stay dimmed: the line now leads back to the menu.
  setColours(pc, colour::kFrame);
  s.setCursor(23, 2);
  s.writeText(statusLine(true, true));
  setColours(pc, colour::kItem);
  s.setCursor(23, 6);
  s.writeText("Wybór:"_mz);
  s.setCursor(23, 39);
  s.writeText(chr(26) + ", " + chr(27) + ", potwierdzenie ENTER, ESC - Menu    ");
}

void drawExitBox(Pc& pc) {
  Screen& s = pc.screen;
  setColours(pc, colour::kItem);
  drawLineBox(pc, 12, 25, 30);
  s.setCursor(kMenuRow, kLeaveColumn);
  s.writeText("Wyjście           OS Shell"_mz);
  setColours(pc, colour::kHotLetter);
  s.setCursor(kMenuRow, kShellColumn);
  s.writeText("O");
}

[[noreturn]] void runExitLoop(Pc& pc, const Items& items, int choice) {
  auto draw = [&](int i, int col) { drawMenuItem(pc, items, i, col, kMenuRow); };
  auto highlight = [&](int i, int col) { highlightMenuItem(pc, items, i, col, kMenuRow); };

  drawExitBox(pc);
  highlight(kLeave, kLeaveColumn);
  for (bool confirmed = false; !confirmed;) {
    Key k = pc.waitKey();
    if (k == keys::Left) {
      draw(kShell, kShellColumn);
      choice = kLeave;
      highlight(kLeave, kLeaveColumn);
    } else if (k == keys::Right) {
      draw(kLeave, kLeaveColumn);
      choice = kShell;
      highlight(kShell, kShellColumn);
    } else if (k.isExtended()) {
      // no meaning here, F1 included, and no sound
    } else if (k == keys::Enter) {
      confirmed = true;
    } else if (k == keys::Esc) {
      enterMainMenu(pc);
    } else if (k == Key::ch('W') || k == Key::ch('w')) {
      choice = kLeave;
      confirmed = true;
    } else if (k == Key::ch('O') || k == Key::ch('o')) {
      choice = kShell;
      confirmed = true;
    } else {
      errorBeep(pc);
    }
  }
  if (choice == kLeave) leaveProgram(pc);
  openDosShell(pc);
}

}  // namespace

void runExitMenu(Pc& pc) {
  // The main menu armed F1 for its help pages; here the key has no meaning.
  pc.keyboard.keyTrapOff(1);
  resetProgramState(pc);
  dimMainScreen(pc);
  runSubmenu(pc, "Wyjście,OS Shell"_mz, SubmenuLayout::Exit, runExitLoop);
}

void openDosShell(Pc& pc) {
  Screen& s = pc.screen;
  s.setColours(7, 9);
  s.clearScreen();
  s.setColours(15, 9);
  s.setCursor(1, 1);
  s.writeLine("TEST Z LEKSOTRONU - Dos Shell");
  s.setColours(4, 15);
  s.setCursor(2, 1);
  s.writeLine("   Wpisz EXIT w celu powrotu do programu   ");
  s.setColours(15, 0);
  // The interpreter types from row 3 on, with the cursor shown; the main screen hides it again.
  s.showCursor(true);
  // Nothing is open and nothing pending now: the exit menu reset the program state before it opened.
  pc.runShell("");
  enterMainMenu(pc);
}

}  // namespace lk
