#include "platform/testkit/TestTerminal.h"

#include "platform/Control.h"

namespace lk {

void TestTerminal::present(const Screen&) {
  std::lock_guard lock(mutex_);
  ++presents_;
}

std::optional<Key> TestTerminal::waitInput(Nanos deadline) {
  std::unique_lock lock(mutex_);
  if (stop_) throw EndProgram{kStoppedByTest, {}};
  if (!queue_.empty()) {
    Key k = queue_.front();
    queue_.pop_front();
    return k;
  }
  if (deadline == kPoll) return std::nullopt;
  if (deadline != kForever) {
    clock_.advanceTo(deadline);
    return std::nullopt;
  }
  idle_ = true;
  changed_.notify_all();
  changed_.wait(lock, [&] { return stop_ || !queue_.empty(); });
  idle_ = false;
  if (stop_) throw EndProgram{kStoppedByTest, {}};
  Key k = queue_.front();
  queue_.pop_front();
  return k;
}

void TestTerminal::waitWithoutKeys(Nanos deadline) {
  std::lock_guard lock(mutex_);
  if (stop_) throw EndProgram{kStoppedByTest, {}};
  clock_.advanceTo(deadline);
}

void TestTerminal::suspend() {
  std::lock_guard lock(mutex_);
  suspended_ = true;
  ++suspends_;
}

void TestTerminal::resume() {
  std::lock_guard lock(mutex_);
  suspended_ = false;
}

void TestTerminal::press(Key key) {
  std::lock_guard lock(mutex_);
  queue_.push_back(key);
  idle_ = false;
  changed_.notify_all();
}

void TestTerminal::pressAtOnce(const std::vector<Key>& keys) {
  std::lock_guard lock(mutex_);
  queue_.insert(queue_.end(), keys.begin(), keys.end());
  idle_ = false;
  changed_.notify_all();
}

bool TestTerminal::waitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return ended_ || (idle_ && queue_.empty()); });
}

void TestTerminal::stop() {
  std::lock_guard lock(mutex_);
  stop_ = true;
  changed_.notify_all();
}

void TestTerminal::programEnded() {
  std::lock_guard lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

bool TestTerminal::ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

int TestTerminal::presents() const {
  std::lock_guard lock(mutex_);
  return presents_;
}

int TestTerminal::suspends() const {
  std::lock_guard lock(mutex_);
  return suspends_;
}

bool TestTerminal::suspended() const {
  std::lock_guard lock(mutex_);
  return suspended_;
}

}  // namespace lk
