// The command line of leksotron-convert, apart from main so that tests can drive it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace lk::convert {

inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;  // bad input, or a file that could not be read or written
inline constexpr int kExitUsage = 2;

// args without the program name. Output of list and --help goes to out, messages to err.
int runConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lk::convert
