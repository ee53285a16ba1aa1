// The two ways control leaves a screen without returning: the clean restart and the end of the program.
// Only the top-level loop catches them.
#pragma once

#include <string>

namespace lk {

struct Restart {};

struct EndProgram {
  int exitCode = 0;
  std::string farewell;  // printed on the normal terminal after it is restored (the fatal report)
};

}  // namespace lk
