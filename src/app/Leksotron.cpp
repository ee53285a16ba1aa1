#include "app/Leksotron.h"

#include "frame/Screens.h"
#include "maintenance/Screens.h"
#include "rules/Screens.h"
#include "test/Screens.h"

namespace lk {

const Destinations& leksotronScreens() {
  static const Destinations screens{
      .startUp = startUp,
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
