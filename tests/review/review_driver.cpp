// A trainer for the review log tests that run several at once: the whole program on the files of a
// directory, with the real review log, ROUNDS times taking u/ó test 1 (of GAPS one-letter words) with
// every letter wrong and then reviewing all its words with every letter wrong again. It starts when
// START_FILE appears, so that the trainers of one test begin together.
//
//   review_driver DIR USER ROUNDS GAPS START_FILE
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
#include "platform/FileReviewLog.h"
#include "platform/backends/HostIdentity.h"
#include "platform/backends/PosixFileSystem.h"

int main(int argc, char** argv) {
  using namespace lk;
  if (argc != 6) {
    std::fprintf(stderr, "usage: review_driver DIR USER ROUNDS GAPS START_FILE\n");
    return 2;
  }
  const int rounds = std::atoi(argv[3]);
  const int gaps = std::atoi(argv[4]);
  std::vector<Key> script = {keys::Enter};  // past the title screen
  for (int r = 0; r < rounds; ++r) {
    script.insert(script.end(), {keys::Enter, keys::Enter, Key::ch('1'), keys::Enter, keys::Enter});
    for (int g = 0; g < gaps; ++g) script.push_back(Key::ch('x'));
    script.push_back(keys::Esc);                                                      // the result box
    script.insert(script.end(), {keys::Enter, keys::End, keys::Enter, keys::Enter});  // the review
    for (int g = 0; g < gaps; ++g) script.push_back(Key::ch('x'));
    script.push_back(keys::Esc);
  }

  while (!std::filesystem::exists(argv[5])) std::this_thread::sleep_for(std::chrono::microseconds(200));

  PosixFileSystem files(argv[1]);
  FileReviewLog reviewLog(files, hostWallTime, argv[2], std::cerr);
  fuzz::ManualClock clock;
  fuzz::ScriptTerminal terminal(clock, script);
  fuzz::NoShell shell;
  Pc pc(terminal, clock, nullptr, files, shell);
  pc.setReviewLog(&reviewLog);
  const EndProgram end = runLeksotron(pc);
  if (end.exitCode != fuzz::ScriptTerminal::kScriptEnded) {
    std::fprintf(stderr, "the program ended with %d: %s\n", end.exitCode, end.farewell.c_str());
    return 3;
  }
  return 0;
}
