// The trainer's command line. Without arguments the trainer runs on the files of its current folder;
// an option is answered before the terminal is taken over, and the program ends there.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace lk {

inline constexpr int kExitUsage = 2;  // an argument the trainer does not know

// `args` without the program's name. Returns the exit status when the program is to end now, having
// printed what was asked for (usage errors go to `err`); nothing when the trainer is to run.
std::optional<int> handleCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lk
