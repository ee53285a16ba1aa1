// The exit menu over the dimmed main screen, with "Wyjście" (the end of the program) and "OS Shell"
// (the command interpreter, then back to the main menu).
#include "frame/Leave.h"
#include "frame/MainMenu.h"
#include "frame/Screens.h"
#include "furniture/Furniture.h"
#include "furniture/Requests.h"
#include "furniture/Restart.h"
#include "furniture/Unreachable.h"

namespace lk {

namespace {

constexpr int kMenuRow = 13;
constexpr int kLeaveColumn = 27;
constexpr int kShellColumn = 45;
constexpr int kLeave = 1;
constexpr int kShell = 2;

void dimMainScreen(Screen& s) {
  drawDimmedBar(s, BarLook::Exit);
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

// No wrap-around: Left always takes "Wyjście" and Right "OS Shell", with a click even when the choice
// stays. F1 has no meaning here and is silent like the other extended keys.
constexpr KeyBinding kExitKeys[] = {
    {keys::Left, Request::First},
    {keys::Right, Request::Last},
    {keys::Enter, Request::Confirm},
    {keys::Esc, Request::Back},
    {Key::ch('W'), Request::Choose, kLeave},
    {Key::ch('w'), Request::Choose, kLeave},
    {Key::ch('O'), Request::Choose, kShell},
    {Key::ch('o'), Request::Choose, kShell},
};

int columnOf(int item) { return item == kLeave ? kLeaveColumn : kShellColumn; }

[[noreturn]] void runExitLoop(Pc& pc, const Items& items, int choice) {
  drawExitBox(pc.screen);
  selectClick(pc);
  highlightMenuItem(pc.screen, items, choice, columnOf(choice), kMenuRow);
  MenuDriver menu(pc, {kExitKeys, kShell}, choice, [&](int from, int to) {
    drawMenuItem(pc.screen, items, from, columnOf(from), kMenuRow);
    highlightMenuItem(pc.screen, items, to, columnOf(to), kMenuRow);
  });
  for (;;) {
    const Request r = menu.takeKey();
    if (r == Request::Back) {
      enterMainMenu(pc);
      unreachable();
    }
    if (r == Request::Confirm || r == Request::Choose) break;
  }
  choice = menu.selection();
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
