// The screens of test maintenance: the update menu with its two help pages, the test editor and the
// test deletion. Each never returns: every way out is a clean restart.
#pragma once

#include "furniture/Furniture.h"
#include "platform/Pc.h"

namespace lk {

// The key loop of the update menu's drop-down list; `choice` is the item highlighted first.
[[noreturn]] void updateMenuLoop(Pc& pc, const Items& items, int choice);
// F1 in the update menu: the help page of item `choice` (1 "Dopisywanie", 2 "Usuwanie").
[[noreturn]] void showUpdateHelp(Pc& pc, int choice);

// "Dopisywanie": the typewriter for a new test, then the question whether to store it.
[[noreturn]] void runTestEditor(Pc& pc);

// "Usuwanie": a test chosen by number is deleted after a question, the later ones move up.
[[noreturn]] void deleteTest(Pc& pc);

// In the message box just drawn: "Proszę czekać...", shown at once, for the time the files are written.
void showPleaseWait(Pc& pc);
// The files are written: the message box with "O.K." (and its beep) for a second.
void showDone(Pc& pc);

}  // namespace lk
