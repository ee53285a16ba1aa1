// Leksotron on the real machine: the terminal, the clock, the files of the current directory, the
// command interpreter and the sound device.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/FirstStart.h"
#include "app/Leksotron.h"
#include "app/StartFolder.h"
#include "locale/Messages.h"
#include "platform/FileJournal.h"
#include "platform/FileReviewLog.h"
#include "platform/Pc.h"
#include "platform/backends/CursesTerminal.h"
#include "platform/backends/HostIdentity.h"
#include "platform/backends/PosixFileSystem.h"
#include "platform/backends/PosixShell.h"
#include "platform/backends/RealClock.h"
#include "platform/backends/SdlSound.h"

namespace {

// The terminal's refusal in the user's language. A locale without UTF-8 is told in English: the
// trainer has set the C locale by then, and the reason names the locale's own settings.
std::string refusal(const lk::TerminalUnavailable& e) {
  using Why = lk::TerminalUnavailable::Why;
  switch (e.why) {
    case Why::InUse: return lk::tr("the terminal is already in use");
    case Why::NotATerminal: return lk::tr("standard input and output must be a terminal");
    case Why::NoSignalPipe: return lk::tr("no pipe for signals");
    case Why::UnknownType: return lk::tr("the terminal type (TERM) is not known");
    case Why::NoCursorAddressing: return lk::tr("the terminal cannot place its cursor (TERM names no screen terminal)");
    case Why::Locale: break;
  }
  return e.what();
}

}  // namespace

int main(int argc, char** argv) {
  lk::Whereabouts here = lk::Whereabouts::ofThisRun(argv[0]);  // before the end moves to the root
  lk::useMessagesOfTheEnvironment(here.program);
  lk::RunChoice run;
  if (std::optional<int> done = lk::handleCommandLine({argv + 1, argv + argc}, std::cout, std::cerr, &run))
    return *done;
  if (std::optional<int> failed = lk::enterStartFolder(run.folder, here, std::cout, std::cerr)) return *failed;
  std::cout.flush();

  lk::RealClock clock;
  std::unique_ptr<lk::CursesTerminal> terminal;
  try {
    terminal = std::make_unique<lk::CursesTerminal>();
  } catch (const lk::TerminalUnavailable& e) {
    std::fprintf(stderr, "leksotron: %s\n", refusal(e).c_str());
    return 1;
  }

  lk::EndProgram end;
  {
    lk::PosixFileSystem files;
    lk::PosixShell shell;
    // The device is opened on a thread of its own when the first tone is due. Without one (no
    // SDL2, no sound card: a server, ssh; or --cicho) the speaker's schedule runs silently all the same.
    lk::SdlSound sound(clock);
    // What the journal cannot write goes to standard error, which the terminal sends to its log.
    lk::FileJournal journal(files, lk::hostWallTime, lk::loginName(), std::cerr);
    lk::FileReviewLog reviewLog(files, lk::hostWallTime, lk::loginName(), std::cerr);
    lk::Pc pc(*terminal, clock, run.silent ? nullptr : &sound, files, shell, &journal);
    pc.setReviewLog(&reviewLog);
    end = lk::runLeksotron(pc);
  }
  terminal.reset();  // the terminal is itself again before anything is printed on it

  if (const std::string farewell = lk::farewellFor(end, here); !farewell.empty()) std::printf("%s\n", farewell.c_str());
  if (!end.notice.empty()) std::printf("%s\n", end.notice.c_str());
  return end.exitCode;
}
