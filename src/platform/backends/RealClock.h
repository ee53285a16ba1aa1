// The host's monotonic clock. Every deadline the program hands to the terminal is on this base.
#pragma once

#include <chrono>

#include "platform/Clock.h"

namespace lk {

inline Nanos steadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class RealClock : public Clock {
 public:
  Nanos now() const override { return steadyNow(); }
};

}  // namespace lk
