// What the terminal says after the trainer has ended because a data file is missing: the folder it
// looked in, where data to practise on are (an installed copy of the sample data, or the data folder
// that `make run` fills), and the command that starts the trainer there. A pupil who starts the
// program in the wrong folder otherwise learns only the name of the missing file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/Control.h"

namespace lk {

// The facts about this run that the note needs, taken before the trainer starts (its end makes the
// root the current directory).
struct Whereabouts {
  std::filesystem::path folder;     // the current folder at the start; empty when it is unknown
  std::filesystem::path program;    // the trainer's own file, absolute; empty when it is unknown
  std::string invokedAs;            // argv[0]
  std::filesystem::path home;       // $HOME when it is absolute, else empty
  std::filesystem::path dataHome;   // the trainer's data folder by the XDG rules; empty when none
  std::filesystem::path installed;  // the sample data of an install, relative to `program`
  std::filesystem::path prefixed;   // the sample data under the install prefix of the build

  static Whereabouts ofThisRun(const char* argv0);
};

// The trainer's data folder: $XDG_DATA_HOME/leksotron, or $HOME/.local/share/leksotron when
// XDG_DATA_HOME is unset or not absolute; empty when neither gives an absolute path.
std::filesystem::path dataFolder(const char* xdgDataHome, const char* home);

// The installed sample data, when a copy exists: next to the program first (a package unpacked
// anywhere), then under the install prefix.
std::optional<std::filesystem::path> installedSampleData(const Whereabouts& w);

// A folder as the pupil would type it into the shell: below the home folder with ~, quoted where
// needed, with no control character.
std::string displayedPath(const std::filesystem::path& p, const Whereabouts& w);

// The one line for the terminal, in the language of the command line, for the missing `file`.
std::string missingDataNote(const std::string& file, const Whereabouts& w);

// The line to print: a farewell of the program's own (the fatal report, a whole collection found in
// TEST.TMP) as it is; else, for a start-up that ended for want of a data file, the note.
std::string farewellFor(const EndProgram& end, const Whereabouts& w);

}  // namespace lk
