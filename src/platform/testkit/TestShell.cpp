#include "platform/testkit/TestShell.h"

#include "platform/DosError.h"

namespace lk {

void TestShell::interactive() {
  if (failWith) throw DosError(failWith);
  ++interactiveRuns;
  if (whileInShell) whileInShell();
}

void TestShell::command(std::string_view command) {
  if (failWith) throw DosError(failWith);
  commands.emplace_back(command);
}

}  // namespace lk
