// The command interpreter of a scenario test: it records what it was asked to do and can be told to
// fail or to run something while "the user is in the shell".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Shell.h"

namespace lk {

class TestShell : public Shell {
 public:
  void interactive() override;
  void command(std::string_view command) override;
  void changeToRoot() override { ++roots; }

  int interactiveRuns = 0;
  int roots = 0;
  std::vector<std::string> commands;
  int failWith = 0;                    // non-zero: the interpreter cannot be started (DosError)
  std::function<void()> whileInShell;  // runs during an interactive session (e.g. removes files)
};

}  // namespace lk
