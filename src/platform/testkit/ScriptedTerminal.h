// A terminal that plays a script of keys on the program's own thread, against a clock that moves only
// when the program waits. A key is handed over when the program waits for one with no deadline (the
// user types after looking at the screen); a key marked `during` is handed over when the program waits
// for time to pass instead (typed in the middle of a pause). When the script is used up and the program
// waits for a key, the run ends with kOutOfKeys.
//
// It can keep the screens it is asked to show, with the moment each was shown, so that what stands
// on the screen only for a while (a pressed box, a blinking letter, a message that goes by itself) can
// be read back with how long it stood there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/Key.h"
#include "platform/Screen.h"
#include "platform/Terminal.h"
#include "platform/testkit/TestClock.h"

namespace lk {

struct Press {
  Press(Key k, bool whilePausing = false) : key(k), during(whilePausing) {}  // NOLINT: a key is a press
  Key key;
  bool during;  // pressed while the program waits for time to pass
};

inline Press during(Key k) { return {k, true}; }

class ScriptedTerminal : public Terminal {
 public:
  // How a run ends when the program waits for a key and the script has none left.
  static constexpr int kOutOfKeys = -2000;

  enum class Keep {
    Nothing,       // the screens shown are not kept
    EveryScreen,   // a copy at every present
    ChangedScreen  // a copy when the screen differs from the one shown last
  };
  struct Frame {
    Nanos shown;
    Screen screen;
  };

  ScriptedTerminal(TestClock& clock, std::deque<Press> script = {}, Keep keep = Keep::Nothing)
      : clock_(clock), script_(std::move(script)), keep_(keep) {}

  void present(const Screen& screen) override;
  std::optional<Key> waitInput(Nanos deadline) override;
  void waitWithoutKeys(Nanos deadline) override { clock_.advanceTo(deadline); }
  void suspend() override {}
  void resume() override {}

  void add(Press p) { script_.push_back(p); }
  std::size_t keysLeft() const { return script_.size(); }

  std::vector<Frame> frames;
  // Called with every screen shown, and before every wait that is not a poll: the fuzz targets check
  // their invariants there.
  std::function<void(const Screen&)> onPresent;
  std::function<void()> onWait;

 private:
  Key take();

  TestClock& clock_;
  std::deque<Press> script_;
  Keep keep_;
  std::uint64_t revision_ = 0;
};

}  // namespace lk
