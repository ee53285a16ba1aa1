// The program's one top-level loop and the screens it can reach. The main menu lives in this layer,
// the screens it leads to live in the layers above; main wires them together here.
#pragma once

#include "platform/Control.h"
#include "platform/Pc.h"

namespace lk {

struct Destinations {
  using Screen = void (*)(Pc&);
  Screen startUp = nullptr;                       // from the program start to the first main menu
  Screen chooseTestKind = nullptr;                // " Wybór testu "
  Screen showRules = nullptr;                     // " Zasady pisowni "
  Screen runUpdateMenu = nullptr;                 // " Aktualizacja "
  Screen runExitMenu = nullptr;                   // ESC in the main menu
  void (*showMainHelp)(Pc&, int item) = nullptr;  // F1 in the main menu
  Pc::ErrorHandler fileErrorHandler = nullptr;
};

// Runs the program until it ends; returns how it ended (exit code, and a text for the normal terminal).
EndProgram runProgram(Pc& pc, const Destinations& go);

// The report of a failure that no handler may take: written on the screen and returned as the farewell.
EndProgram fatalReport(Pc& pc, int number, int place);

}  // namespace lk
