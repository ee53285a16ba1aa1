// The entry points of the frame's own screens (start-up, help, exit menu, error handler).
#pragma once

#include "platform/Pc.h"

namespace lk {

// From the program start to the first main menu: the file checks and the title screen.
[[noreturn]] void startUp(Pc& pc);

// The one handler of failures after start-up; installed by every clean restart.
[[noreturn]] void fileErrorHandler(Pc& pc);

// Help windows: the green window, its closing key wait, and the main menu's pages (item 1..3).
void drawHelpWindow(Screen& s);
[[noreturn]] void waitHelpClose(Pc& pc);
[[noreturn]] void showMainHelp(Pc& pc, int item);

// ESC in the main menu.
[[noreturn]] void runExitMenu(Pc& pc);
[[noreturn]] void openDosShell(Pc& pc);

}  // namespace lk
