// The trainer exactly as main builds it, but without the sound device: nothing of it is ever made,
// and SDL2 is never loaded. Set beside the shipped binary, it is the floor for start-up and memory:
// the shipped binary, which loads SDL2 only when the first tone is due, should be on it up to then.
#include <cstdio>
#include <memory>

#include "app/Leksotron.h"
#include "platform/Pc.h"
#include "platform/backends/CursesTerminal.h"
#include "platform/backends/PosixFileSystem.h"
#include "platform/backends/PosixShell.h"
#include "platform/backends/RealClock.h"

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
    lk::Pc pc(*terminal, clock, nullptr, files, shell);
    end = lk::runLeksotron(pc);
  }
  terminal.reset();

  if (!end.farewell.empty()) std::printf("%s\n", end.farewell.c_str());
  return end.exitCode;
}
