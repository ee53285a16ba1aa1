// The trainer's command line. Without arguments the trainer chooses its folder (app/StartFolder.h);
// a folder named there is used as it is. An option is answered before the terminal is taken
// over, and the program ends there.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace lk {

inline constexpr int kExitUsage = 2;  // an argument the trainer does not know

// How the trainer is to run when it runs.
struct RunChoice {
  std::string folder;   // named on the command line (a class folder); empty: chosen at the start
  bool silent = false;  // --cicho: no tone at all, the timing stays
};

// `args` without the program's name. Returns the exit status when the program is to end now, having
// printed what was asked for (usage errors go to `err`); nothing when the trainer is to run, as
// `run` says when given.
std::optional<int> handleCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                                     RunChoice* run = nullptr);

}  // namespace lk
