// The program's one top-level loop and the screens it can reach. The main menu lives in this layer,
// the screens it leads to live in the layers above; main wires them together here.
#pragma once

#include <functional>

#include "platform/Control.h"
#include "platform/Pc.h"

namespace lk {

// Each may be any callable, so that a test can hand over a lambda that keeps what it saw; an empty one
// is a screen the program does without.
struct Destinations {
  using Screen = std::function<void(Pc&)>;
  Screen startUp;                                   // from the program start to the first main menu
  Screen chooseTestKind;                            // " Wybór testu "
  Screen showRules;                                 // " Zasady pisowni "
  Screen runUpdateMenu;                             // " Aktualizacja "
  Screen runExitMenu;                               // ESC in the main menu
  std::function<void(Pc&, int item)> showMainHelp;  // F1 in the main menu
  Pc::ErrorHandler fileErrorHandler = nullptr;
};

// Runs the program until it ends; returns how it ended (exit code, and a text for the normal terminal).
EndProgram runProgram(Pc& pc, const Destinations& go);

// The report of a failure that no handler may take: written on the screen and returned as the farewell.
EndProgram fatalReport(Pc& pc, int number, int place);

}  // namespace lk
