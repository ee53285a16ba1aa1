// A clock that only moves when the program waits: a five-second message takes no time in a test.
#pragma once

#include <atomic>

#include "platform/Clock.h"

namespace lk {

class TestClock : public Clock {
 public:
  Nanos now() const override { return now_.load(); }
  void advanceTo(Nanos t) {
    if (t > now_.load()) now_.store(t);
  }
  void advanceBy(Nanos d) { now_.store(now_.load() + d); }

 private:
  std::atomic<Nanos> now_{1'000'000'000};  // not at zero, so that "the first tick may be partial" shows
};

}  // namespace lk
