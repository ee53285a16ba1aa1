#include "platform/Keyboard.h"

#include "platform/DosError.h"

namespace lk {

Keyboard::Trap& Keyboard::trap(int n) {
  if (n < 1 || n > 2) throw DosError(dos::kIllegalFunctionCall);
  return traps_[static_cast<std::size_t>(n - 1)];
}

const Keyboard::Trap& Keyboard::trap(int n) const {
  if (n < 1 || n > 2) throw DosError(dos::kIllegalFunctionCall);
  return traps_[static_cast<std::size_t>(n - 1)];
}

void Keyboard::setKeyTrap(int n, std::function<void()> handler) {
  trap(n).handler = std::move(handler);
  if (n == 1) question_as_f1_ = false;
}

void Keyboard::keyTrapOn(int n) {
  Trap& t = trap(n);
  if (t.state == TrapState::Off) t.state = TrapState::On;
}

void Keyboard::keyTrapOff(int n) {
  Trap& t = trap(n);
  t.state = TrapState::Off;
  t.pressed = false;
  if (n == 1) question_as_f1_ = false;
}

void Keyboard::arrive(Key key) {
  if (key == keys::Unshowable && !take_unshowable_) return;
  if (key == Key::ch('?') && question_as_f1_ && trap(1).state == TrapState::On && trap(1).handler) key = keys::F1;
  for (Trap& t : traps_) {
    if (t.key == key && t.state != TrapState::Off) {
      t.pressed = true;
      return;
    }
  }
  if (buffer_.size() < kBufferSize) buffer_.push_back(key);
}

std::optional<Key> Keyboard::pop() {
  if (buffer_.empty()) return std::nullopt;
  Key k = buffer_.front();
  buffer_.pop_front();
  return k;
}

bool Keyboard::holds(Key key) const {
  for (Key k : buffer_)
    if (k == key) return true;
  return false;
}

int Keyboard::takeDueTrap() {
  for (int n = 1; n <= 2; ++n) {
    Trap& t = trap(n);
    if (t.state == TrapState::On && t.pressed) {
      t.pressed = false;
      if (!t.handler) continue;
      t.state = TrapState::Held;
      return n;
    }
  }
  return 0;
}

void Keyboard::handlerDone(int n) {
  Trap& t = trap(n);
  if (t.state == TrapState::Held) t.state = TrapState::On;
}

void Keyboard::rearmHeld() {
  for (Trap& t : traps_)
    if (t.state == TrapState::Held) t.state = TrapState::On;
}

void Keyboard::dropTraps() {
  question_as_f1_ = false;
  take_unshowable_ = false;
  for (Trap& t : traps_) {
    t.state = TrapState::Off;
    t.pressed = false;
    t.handler = nullptr;
  }
}

}  // namespace lk
