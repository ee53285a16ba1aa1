// A trainer for the journal tests that run several at once: the whole program (start-up, title,
// main menu, test screens) on the files of a directory, with the real journal, taking u/ó test 1 (of
// GAPS gaps) TESTS times over with every letter wrong. It starts when START_FILE appears, so that the
// trainers of one test begin together.
//
//   journal_driver DIR USER TESTS GAPS START_FILE
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "FuzzRig.h"
#include "app/Leksotron.h"
#include "platform/FileJournal.h"
#include "platform/backends/HostIdentity.h"
#include "platform/backends/PosixFileSystem.h"

int main(int argc, char** argv) {
  using namespace lk;
  if (argc != 6) {
    std::fprintf(stderr, "usage: journal_driver DIR USER TESTS GAPS START_FILE\n");
    return 2;
  }
  const int tests = std::atoi(argv[3]);
  const int gaps = std::atoi(argv[4]);
  std::vector<Key> script = {keys::Enter};  // past the title screen
  for (int t = 0; t < tests; ++t) {
    script.insert(script.end(), {keys::Enter, keys::Enter, Key::ch('1'), keys::Enter, keys::Enter});
    for (int g = 0; g < gaps; ++g) script.push_back(Key::ch('x'));
    script.push_back(keys::Esc);  // the result box
  }

  while (!std::filesystem::exists(argv[5])) std::this_thread::sleep_for(std::chrono::microseconds(200));

  PosixFileSystem files(argv[1]);
  FileJournal journal(files, hostWallTime, argv[2], std::cerr);
  TestClock clock;
  ScriptedTerminal terminal(clock, {script.begin(), script.end()});
  fuzz::NoShell shell;
  Pc pc(terminal, clock, nullptr, files, shell, &journal);
  const EndProgram end = runLeksotron(pc);
  if (end.exitCode != ScriptedTerminal::kOutOfKeys) {
    std::fprintf(stderr, "the program ended with %d: %s\n", end.exitCode, end.farewell.c_str());
    return 3;
  }
  return 0;
}
