// The trainer exactly as main builds it, but without the sound device: SDL2 is neither opened nor
// linked. Set beside the shipped binary, it shows what loading SDL2 (and the libraries it brings
// along) costs at start-up and in memory.
#include <cstdio>
#include <memory>

#include "app/Leksotron.h"
#include "platform/backends/PosixFileSystem.h"
#include "platform/Pc.h"
#include "platform/backends/CursesTerminal.h"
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
