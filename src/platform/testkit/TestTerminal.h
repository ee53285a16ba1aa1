// The terminal of a scenario test. The program runs on its own thread; the test presses keys and waits
// until the program is idle again (waiting for a key with none left), then reads the screen. Only one
// of the two runs at a time, so a test is deterministic.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/Terminal.h"
#include "platform/testkit/TestClock.h"

namespace lk {

class TestTerminal : public Terminal {
 public:
  static constexpr int kStoppedByTest = -1000;

  explicit TestTerminal(TestClock& clock) : clock_(clock) {}

  // Program side.
  void present(const Screen&) override;
  std::optional<Key> waitInput(Nanos deadline) override;
  void waitWithoutKeys(Nanos deadline) override;
  void suspend() override;
  void resume() override;

  // Test side.
  void press(Key key);
  // Keys that come all at once, as from a paste: the program finds all of them waiting.
  void pressAtOnce(const std::vector<Key>& keys);
  // Waits (in real time, up to the timeout) until the program waits for a key with none queued, or
  // has ended. False on timeout: the program is busy for ever, which is a fault in itself.
  bool waitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Makes the program's next key wait end the program.
  void stop();
  void programEnded();
  bool ended() const;
  int presents() const;
  int suspends() const;
  bool suspended() const;

 private:
  TestClock& clock_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Key> queue_;
  bool idle_ = false;
  bool stop_ = false;
  bool ended_ = false;
  bool suspended_ = false;
  int presents_ = 0;
  int suspends_ = 0;
};

}  // namespace lk
