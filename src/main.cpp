// Leksotron on the real machine: the terminal, the clock, the files of the current directory, the
// command interpreter and the sound device.
#include <cstdio>
#include <memory>

#include "app/Leksotron.h"
#include "platform/backends/PosixFileSystem.h"
#include "platform/Pc.h"
#include "platform/backends/CursesTerminal.h"
#include "platform/backends/PosixShell.h"
#include "platform/backends/RealClock.h"
#include "platform/backends/SdlSound.h"

int main() {
  lk::RealClock clock;
  std::unique_ptr<lk::CursesTerminal> terminal;
  try {
    terminal = std::make_unique<lk::CursesTerminal>();
  } catch (const lk::TerminalUnavailable& e) {
    std::fprintf(stderr, "leksotron: %s\n", e.what());
    return 1;
  }

  lk::EndProgram end;
  {
    lk::PosixFileSystem files;
    lk::PosixShell shell;
    // The device is opened on a thread of its own when the first tone is due. Without one (no
    // SDL2, no sound card: a server, ssh) the speaker's schedule runs silently all the same.
    lk::SdlSound sound(clock);
    lk::Pc pc(*terminal, clock, &sound, files, shell);
    end = lk::runLeksotron(pc);
  }
  terminal.reset();  // the terminal is itself again before anything is printed on it

  if (!end.farewell.empty()) std::printf("%s\n", end.farewell.c_str());
  return end.exitCode;
}
