#include "platform/testkit/ScriptedTerminal.h"

#include <stdexcept>

#include "platform/Control.h"

namespace lk {

void ScriptedTerminal::present(const Screen& screen) {
  if (onPresent) onPresent(screen);
  const bool changed = frames.empty() || screen.revision() != revision_;
  revision_ = screen.revision();
  if (keep_ == Keep::EveryScreen || (keep_ == Keep::ChangedScreen && changed)) frames.push_back({clock_.now(), screen});
}

std::optional<Key> ScriptedTerminal::waitInput(Nanos deadline) {
  if (deadline == kPoll) return std::nullopt;
  if (onWait) onWait();
  if (deadline == kForever) {
    if (script_.empty()) throw EndProgram{kOutOfKeys, {}};
    // A script that is out of step with the program would go on typing into the wrong screen.
    if (script_.front().during) throw std::logic_error("the program waited for a key, not for time");
    return take();
  }
  if (!script_.empty() && script_.front().during) return take();
  clock_.advanceTo(deadline);
  return std::nullopt;
}

Key ScriptedTerminal::take() {
  Key k = script_.front().key;
  script_.pop_front();
  return k;
}

}  // namespace lk
