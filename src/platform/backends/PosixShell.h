// The command interpreter of a POSIX host. The interpreter is the program COMSPEC names when that is
// an executable file named by an absolute path; a COMSPEC from the DOS world (C:\COMMAND.COM, left in
// the environment by an emulator) or a relative name is passed over for SHELL (the same rule), then
// /bin/sh.
//
// An interactive bash, zsh or POSIX shell also takes EXIT in capitals, as the shell banner asks: a
// start-up file of ours reads the user's own ones first and then defines it. A hang-up (SIGHUP or
// SIGTERM) while the interpreter runs ends it, then the program (EndProgram, 128 + the signal).
#pragma once

#include <string>
#include <string_view>
#include <vector>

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
  static void run(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& env);
};

}  // namespace lk
