// Starts a program in a new pseudo-terminal: the one piece shared by the end-to-end harness and the
// process benchmarks. Needs only POSIX and libutil (forkpty), no terminal emulator.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lk::e2e {

struct Launch {
  std::string program;                                   // path of the executable
  std::vector<std::string> args;                         // after argv[0]
  std::string workdir;                                   // empty: the caller's
  std::vector<std::pair<std::string, std::string>> env;  // set; may replace TERM, LANG, LC_ALL
  std::vector<std::string> unset;                        // removed from the environment
  int rows = 25;
  int cols = 80;
  bool searchPath = false;      // a program without a slash is looked for on PATH
  bool writeCoreFiles = false;  // false: the child's core file limit is 0
};

struct PtyChild {
  pid_t pid = -1;
  int master = -1;  // the terminal's other side: non-blocking, closed on exec
};

// The child gets TERM=xterm-256color, LANG=LC_ALL=C.UTF-8 unless launch.env gives them; LINES and
// COLUMNS are removed. It inherits no descriptor beyond 0, 1 and 2 (the terminal). `justBeforeFork`, when given, runs
// once everything the child needs is made, right before the fork (a timer starts there). Throws std::runtime_error when
// forkpty fails; a workdir that cannot be entered ends the child with 126, a program that cannot be run with 127.
PtyChild spawnInPty(const Launch& launch, const std::function<void()>& justBeforeFork = {});

}  // namespace lk::e2e
