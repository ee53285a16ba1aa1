#include "app/Leksotron.h"

#include <optional>
#include <string>

#include "collection/Collection.h"
#include "frame/Screens.h"
#include "locale/Messages.h"
#include "maintenance/Screens.h"
#include "rules/Screens.h"
#include "spelling/Screens.h"

namespace lk {

namespace {

// A save interrupted by a crash is finished (or undone) before the files are first looked at.
[[noreturn]] void startUpAfterRecovery(Pc& pc) {
  // A file under the save log's name that is no log to act on stops every save until it is removed;
  // the screens can only refuse the saves, so the user is told which file it is when the program ends.
  if (const std::optional<std::string> inTheWay = recoverInterruptedSave(pc.disk))
    pc.notice = "Uwaga: plik " + *inTheWay +
                " blokuje zapis zbiorów w tym katalogu i nic z niego nie wykonano (przyczyna w dzienniku błędów); "
                "usuń go, a zapis znów będzie możliwy.";
  // Looked for now: the end of the program makes the root the current folder.
  std::optional<std::string> copy = wholeCollectionCopy(pc.disk);
  std::string where;
  if (copy && pc.disk.files().absolute(*copy, where) == 0) copy = where;
  try {
    startUp(pc);
  } catch (EndProgram& end) {
    // The start-up ended for want of TEST.TXT, and a whole collection lies beside it: say how to use it.
    if (copy)
      end.farewell = fill(tr("TEST.TXT is missing, but {1} holds a whole collection of tests: rename it to TEST.TXT "
                             "(mv '{1}' '{2}/TEST.TXT') and the trainer will read it."),
                          {*copy, folderOf(*copy)});
    throw;
  }
}

}  // namespace

EndProgram runLeksotron(Pc& pc) {
  pc.notice.clear();
  EndProgram end = runProgram(pc, leksotronScreens());
  end.notice = pc.notice;
  return end;
}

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
