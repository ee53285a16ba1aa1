// The exit menu over the dimmed main screen, with "Wyjście" (the end of the program) and "OS Shell"
// (the command interpreter, then back to the main menu).
#include "frame/Furniture.h"
#include "frame/Leave.h"
#include "frame/MainMenu.h"
#include "frame/Restart.h"
#include "frame/Screens.h"
#include "frame/Unreachable.h"

namespace lk {

namespace {

constexpr int kMenuRow = 13;
constexpr int kLeaveColumn = 27;
constexpr int kShellColumn = 45;
constexpr int kLeave = 1;
constexpr int kShell = 2;

void dimMainScreen(Screen& s) {
  setColours(s, colour::kFrame);
  s.setCursor(2, 4);
  s.writeText(" Wybór testu              Zasady pisowni           Aktualizacja  F1 - help"_mz);
  hideUpdatePreview(s);
  // Only the movement keys stay dimmed: the line now leads back to the menu.
  setColours(s, colour::kFrame);
  s.setCursor(23, 2);
  s.writeText(statusLine(true, true));
  setColours(s, colour::kItem);
  s.setCursor(23, 6);
  s.writeText("Wybór:"_mz);
  s.setCursor(23, 39);
  s.writeText(chr(26) + ", " + chr(27) + ", potwierdzenie ENTER, ESC - Menu    ");
}

void drawExitBox(Screen& s) {
  setColours(s, colour::kItem);
  drawBox(s, 12, 25, 30, 1, box::kSingle);
  s.setCursor(kMenuRow, kLeaveColumn);
  s.writeText("Wyjście           OS Shell"_mz);
  setColours(s, colour::kHotLetter);
  s.setCursor(kMenuRow, kShellColumn);
  s.writeText("O");
}

[[noreturn]] void runExitLoop(Pc& pc, const Items& items, int choice) {
  auto draw = [&](int i, int col) { drawMenuItem(pc.screen, items, i, col, kMenuRow); };
  auto highlight = [&](int i, int col) {
    selectClick(pc);
    highlightMenuItem(pc.screen, items, i, col, kMenuRow);
  };

  drawExitBox(pc.screen);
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
      unreachable();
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
  if (choice == kLeave) {
    leaveProgram(pc);
    unreachable();
  }
  openDosShell(pc);
}

}  // namespace

void runExitMenu(Pc& pc) {
  // The main menu armed F1 for its help pages; here the key has no meaning.
  pc.keyboard.keyTrapOff(1);
  resetProgramState(pc);
  dimMainScreen(pc.screen);
  runSubmenu(pc, "Wyjście,OS Shell"_mz, SubmenuLayout::Exit, runExitLoop);
}

void openDosShell(Pc& pc) {
  Screen& s = pc.screen;
  setColours(s, colour::kShellScreen);
  s.clearScreen();
  setColours(s, colour::kShellTitle);
  s.setCursor(1, 1);
  s.writeLine("TEST Z LEKSOTRONU - Dos Shell");
  setColours(s, colour::kShellBanner);
  s.setCursor(2, 1);
  s.writeLine("   Wpisz EXIT w celu powrotu do programu   ");
  setColours(s, colour::kConsole);
  // The interpreter types from row 3 on, with the cursor shown; the main screen hides it again.
  s.showCursor(true);
  // Nothing is open and nothing pending now: the exit menu reset the program state before it opened.
  pc.runShell("");
  enterMainMenu(pc);
}

}  // namespace lk
