// The top-level loop with the test screen behind the main menu's first item: what the tests of the
// test screen, the journal it writes and the review run on a Scenario or a film.
//
// Header-only; needs the spelling library.
#pragma once

#include "frame/Program.h"
#include "frame/Screens.h"
#include "spelling/Screens.h"

namespace lk::test {

inline Destinations spellingScreens() {
  Destinations go;
  go.chooseTestKind = chooseTestKind;
  go.fileErrorHandler = fileErrorHandler;
  return go;
}

}  // namespace lk::test
