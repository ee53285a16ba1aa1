#include "app/Leksotron.h"

#include "frame/Screens.h"
#include "collection/Collection.h"
#include "maintenance/Screens.h"
#include "rules/Screens.h"
#include "spelling/Screens.h"

namespace lk {

namespace {

// A save interrupted by a crash is finished (or undone) before the files are first looked at.
[[noreturn]] void startUpAfterRecovery(Pc& pc) {
  recoverInterruptedSave(pc.disk);
  startUp(pc);
}

}  // namespace

const Destinations& leksotronScreens() {
  static const Destinations screens{
      .startUp = startUpAfterRecovery,
      .chooseTestKind = chooseTestKind,
      .showRules = showRules,
      .runUpdateMenu = runUpdateMenu,
      .runExitMenu = runExitMenu,
      .showMainHelp = showMainHelp,
      .fileErrorHandler = fileErrorHandler,
  };
  return screens;
}

}  // namespace lk
