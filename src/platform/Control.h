// The two ways control leaves a screen without returning: the clean restart and the end of the program.
// Only the top-level loop catches them.
#pragma once

#include <string>

namespace lk {

struct Restart {};

struct EndProgram {
  EndProgram(int code = 0, std::string farewellLine = {}, std::string missing = {})  // NOLINT: as {code, text}
      : exitCode(code), farewell(std::move(farewellLine)), missingFile(std::move(missing)) {}
  int exitCode;
  std::string farewell;     // printed on the normal terminal after it is restored (the fatal report)
  std::string missingFile;  // the data file whose absence ended the start-up, for the note that follows
  std::string notice;       // printed after the farewell (Pc::notice)
};

}  // namespace lk
