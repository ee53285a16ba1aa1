// Where the screen is shown and the keys come from. The real one is a curses terminal; tests use
// the one in testkit/.
#pragma once

#include <optional>

#include "platform/Clock.h"
#include "platform/Key.h"
#include "platform/Screen.h"

namespace lk {

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Makes the terminal show the screen, sending only what changed since the last call.
  virtual void present(const Screen& screen) = 0;
  // The next key, waiting for one until the deadline (kForever: no deadline; kPoll: no wait). Blocks
  // without using the CPU. Returns nothing when the deadline passes first.
  virtual std::optional<Key> waitInput(Nanos deadline) = 0;
  // Lets the time pass until the deadline (never kForever) without taking keys: the keyboard buffer
  // is full, and what is typed meanwhile waits in the terminal until there is room.
  virtual void waitWithoutKeys(Nanos deadline) = 0;
  // Whether keys have been typed that waitInput has not handed out yet (a paste, keys typed while
  // the program was busy): waitInput(kPoll) would return one now. Never waits. A terminal whose
  // user types only after looking at the screen (a scripted one) has none.
  virtual bool keysWaiting() { return false; }
  // Hands the terminal to another program (the command shell) in its normal mode, and takes it back;
  // after resume the next present draws every cell.
  virtual void suspend() = 0;
  virtual void resume() = 0;
};

}  // namespace lk
