// The command interpreter of a POSIX host. The interpreter is the program COMSPEC names when that is
// an executable file; a COMSPEC from the DOS world (C:\COMMAND.COM, left in the environment by an
// emulator) is passed over for SHELL, then /bin/sh.
#pragma once

#include <string>
#include <string_view>

#include "platform/Shell.h"

namespace lk {

class PosixShell : public Shell {
 public:
  // Runs on the terminal as it is (Pc hands the terminal over first) and waits for the interpreter
  // to end; its exit status does not matter. Throws DosError 7 when it cannot be started.
  void interactive() override;
  void command(std::string_view command) override;
  void changeToRoot() override;

  // The program that would run now.
  static std::string interpreter();

 private:
  static void run(const std::string& program, const char* const* args);
};

}  // namespace lk
