#include <span>
#include <string_view>

#include "frame/MainMenu.h"
#include "frame/Screens.h"
#include "furniture/Furniture.h"
#include "furniture/Requests.h"
#include "furniture/Restart.h"
#include "furniture/Unreachable.h"
#include "maintenance/Maintenance.h"
#include "maintenance/Screens.h"

namespace lk {

namespace {

constexpr int kItemColumn = 54;
constexpr int kItemCount = 2;

// Up and Down wrap around; the letters start their item at once.
constexpr KeyBinding kUpdateKeys[] = {
    {keys::Up, Request::Previous},      {keys::Down, Request::Next},        {keys::Home, Request::First},
    {keys::PgUp, Request::First},       {keys::End, Request::Last},         {keys::PgDn, Request::Last},
    {keys::Enter, Request::Confirm},    {keys::Esc, Request::Back},         {Key::ch('D'), Request::Choose, 1},
    {Key::ch('d'), Request::Choose, 1}, {Key::ch('U'), Request::Choose, 2}, {Key::ch('u'), Request::Choose, 2},
};
constexpr MenuRules kUpdateMenu{kUpdateKeys, kItemCount};
constexpr int kHelpColumn = 19;

int itemRow(int choice) { return choice + 3; }

struct HelpLine {
  int row;
  std::string_view text;
};

constexpr HelpLine kAddingHelp[] = {
    {7, "Podopcja \"Dopisywanie\" umożliwia wprowadze-"_mz}, {8, "nie własnych testów. Po wywołaniu tej  pod-"_mz},
    {9, "opcji należy w oknie edycyjnym  wpisać wła-"_mz},   {10, "sną treść testu. Jedna linia tekstu składać"_mz},
    {11, "się może maksymalnie z 68 znaków. Na 5 zna-"_mz},  {12, "ków przed końcem linii uruchamia się sygna-"_mz},
    {13, "lizator, informujący o zbliżaniu się do 68-"_mz},  {14, "go znaku. Przejście do następnej  linii na-"_mz},
    {15, "stępuje samoczynnie lub za pomocą  klawisza"_mz},  {16, "ENTER. Po wpisaniu całej treści tekstu  na-"_mz},
    {17, "leży nacisnąć  klawisz  ESC. Po naciśnięciu"_mz},  {18, "tego klawisza program upewnia się czy wpro-"_mz},
    {19, "wadzony tekst ma zostać zapisany  na  dysk."_mz},
};

constexpr HelpLine kDeletingHelp[] = {
    {7, "Podopcja \"Usuwanie\" umożliwia usunięcie do-"_mz}, {8, "wolnego zapisanego na dysku testu. W tym   "_mz},
    {9, "celu za odpowiednim komunikatem należy  po-"_mz},   {10, "dać numer testu, który ma zostać usunięty i"_mz},
    {11, "na  żądanie programu potwierdzić  decyzję o"_mz},  {12, "usunięci testu o wybranym numerze."_mz},
};

void drawMenuBarAndBox(Screen& s) {
  // The other two bar items dimmed, the chosen one blinking; "F1 - help" stays as it was.
  drawDimmedBar(s, BarLook::Updating);
  s.setCursor(23, 2);
  setColours(s, colour::kItem);
  s.writeLine(statusLine(false, false));
  // The drop-down box hangs from the title frame.
  setColours(s, colour::kFrame);
  drawBox(s, 3, 52, 13, 2, box::kDoubleHanging);
}

[[noreturn]] void showHelpPage(Pc& pc, std::span<const HelpLine> lines) {
  drawHelpWindow(pc.screen);
  for (const HelpLine& line : lines) {
    setColours(pc, colour::kHelp);
    pc.screen.setCursor(line.row, kHelpColumn);
    pc.screen.writeLine(line.text);
  }
  waitHelpClose(pc);
}

[[noreturn]] void startChoice(Pc& pc, int choice) {
  if (choice == 1) {
    runTestEditor(pc);
    unreachable();
  }
  deleteTest(pc);
}

}  // namespace

void runUpdateMenu(Pc& pc) {
  redrawTitleFrameBottom(pc.screen);
  // The editor and the deletion start from a clean state.
  resetProgramState(pc);
  drawMenuBarAndBox(pc.screen);
  runSubmenu(pc, "Dopisywanie,Usuwanie", SubmenuLayout::DropDown,
             [](Pc& p, const Items& items, int choice) { updateMenuLoop(p, items, choice); });
}

void updateMenuLoop(Pc& pc, const Items& items, int choice) {
  // Plain `from`, then `to` highlighted (with the click, even when it was highlighted already).
  MenuDriver menu(pc, kUpdateMenu, choice, [&](int from, int to) {
    drawMenuItem(pc.screen, items, from, kItemColumn, itemRow(from));
    highlightMenuItem(pc.screen, items, to, kItemColumn, itemRow(to));
  });
  selectClick(pc);
  highlightMenuItem(pc.screen, items, choice, kItemColumn, itemRow(choice));
  // The trap's handler runs between two steps of this loop, while `menu` is alive.
  pc.keyboard.setKeyTrap(1, [&pc, &menu] { showUpdateHelp(pc, menu.selection()); });
  pc.keyboard.questionMarkAsF1();
  for (;;) {
    pc.keyboard.keyTrapOn(1);
    const Request r = menu.takeKey();
    if (r == Request::Back) {
      enterMainMenu(pc);
      unreachable();
    }
    // A letter starts its item at once, the items as they are.
    if (r == Request::Choose) startChoice(pc, menu.selection());
    setColours(pc, colour::kFrame);
    if (r == Request::Confirm) startChoice(pc, menu.selection());
  }
}

void showUpdateHelp(Pc& pc, int choice) {
  if (choice == 1) {
    showHelpPage(pc, kAddingHelp);
    unreachable();
  }
  showHelpPage(pc, kDeletingHelp);
}

}  // namespace lk
