// The keyboard buffer and the two key traps (1: F1, 2: F2). It does no waiting itself: the Pc feeds
// it the keys that arrive and runs the trap handlers it reports as due.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

#include "platform/Key.h"

namespace lk {

enum class TrapState { Off, On, Held };

class Keyboard {
 public:
  // Like the PC's, the buffer holds a limited number of keys. The Pc takes no more from the terminal
  // while it is full, so none is lost.
  static constexpr std::size_t kBufferSize = 64;

  void setKeyTrap(int n, std::function<void()> handler);
  // Arming a held trap leaves it held: it is armed again when its handler ends.
  void keyTrapOn(int n);
  // Also forgets a press not yet handled.
  void keyTrapOff(int n);
  // Some desktop terminals keep F1 for their own help: from now on, while trap 1 is on (not while its
  // handler runs), a `?` is a press of F1, as soon as it is typed. For screens where F1 has a meaning
  // and `?` has none; setting trap 1 anew or switching it off ends it, as does a clean restart.
  void questionMarkAsF1() { question_as_f1_ = true; }
  // A typed character without a code of the PC's comes as keys::Unshowable to a screen that asks for
  // it (the test editor refuses it aloud); elsewhere it is no key at all. A clean restart ends it.
  void takeUnshowable() { take_unshowable_ = true; }
  TrapState trapState(int n) const { return trap(n).state; }

  // A key has come from the terminal. A key whose trap is on or held is remembered as a press of the
  // trap instead of going into the buffer.
  void arrive(Key key);
  std::optional<Key> pop();
  std::size_t buffered() const { return buffer_.size(); }
  // The key is in the buffer, not yet read.
  bool holds(Key key) const;

  // The trap whose press is due to be handled (on, with a press waiting), marked held; 0 for none.
  int takeDueTrap();
  std::function<void()> handler(int n) const { return trap(n).handler; }
  // The handler of trap n has finished: a held trap is on again.
  void handlerDone(int n);
  // The program-state reset: a held trap is armed again.
  void rearmHeld();
  // After a clean restart every screen that set a trap is gone: handlers and presses are dropped and
  // the traps are off until a screen sets them again.
  void dropTraps();

 private:
  struct Trap {
    Key key;
    TrapState state = TrapState::Off;
    bool pressed = false;
    std::function<void()> handler;
  };
  Trap& trap(int n);
  const Trap& trap(int n) const;

  std::array<Trap, 2> traps_{Trap{keys::F1, TrapState::Off, false, {}}, Trap{keys::F2, TrapState::Off, false, {}}};
  std::deque<Key> buffer_;
  bool question_as_f1_ = false;
  bool take_unshowable_ = false;
};

}  // namespace lk
