// The folder the trainer works in. Named on the command line, it is used as it is (a class folder);
// otherwise the current folder when it holds any of the data files, and else the pupil's own data
// folder, which the first start fills from the installed sample data. A folder that holds some of
// the files but not all is never completed behind the pupil's back: the start-up's screen for the
// missing file is shown there.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "app/FirstStart.h"

namespace lk {

// True when `folder` holds TEST.TXT, RAPORT or ZASADY.TXT (in any letter case, as the trainer finds them).
bool holdsAnyDataFile(const std::filesystem::path& folder);

// What happened to the pupil's data folder.
enum class Filling {
  kNotTried,  // the trainer stays where it is, or a named folder
  kFilled,    // created now, or found empty, and given the sample data
  kUsed,      // it held data files already
  kRefused,   // it could not be made or filled safely; `why` says so
};

struct StartFolder {
  std::filesystem::path folder;  // where the trainer runs
  Filling filling = Filling::kNotTried;
  std::string why;  // for kRefused
};

// Copies the sample data into `dataHome`, creating it and its parents with the umask's modes. A
// file is created only where no file of that name is (a link planted there is not followed), and
// the folder itself must be a folder of this user, not a link: otherwise nothing is written and the
// reason is returned. On a failure part way the files written so far are removed again.
std::optional<std::string> fillDataFolder(const std::filesystem::path& dataHome, const std::filesystem::path& sample);

// Chooses the folder for a run without a named folder (see the top of this file).
StartFolder chooseStartFolder(const Whereabouts& w);

// Enters the folder the trainer runs in: `named` when not empty, else the chosen one. Says on `out`
// when the data folder was filled and on `err` what went wrong; returns an exit status when the
// trainer cannot start (a named folder that cannot be entered). `w.folder` follows the change.
std::optional<int> enterStartFolder(const std::string& named, Whereabouts& w, std::ostream& out, std::ostream& err);

}  // namespace lk
