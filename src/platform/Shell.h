// The command interpreter. On a POSIX host it is the program named by COMSPEC, else SHELL, else /bin/sh.
#pragma once

#include <string_view>

namespace lk {

class Shell {
 public:
  virtual ~Shell() = default;
  // Runs the interpreter interactively on the terminal's normal screen until the user leaves it.
  // Throws DosError when it cannot be started.
  virtual void interactive() = 0;
  // Runs one command; throws DosError when the interpreter cannot be started.
  virtual void command(std::string_view command) = 0;
  // The effect of the DOS command "CD\": the root directory becomes the current directory.
  virtual void changeToRoot() = 0;
};

}  // namespace lk
