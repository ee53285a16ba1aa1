// Time in nanoseconds on one monotonic base, and the PC timer's constants.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace lk {

using Nanos = std::int64_t;

inline constexpr Nanos kForever = std::numeric_limits<Nanos>::max();  // a wait without deadline
inline constexpr Nanos kPoll = std::numeric_limits<Nanos>::min();     // look, but do not wait

inline constexpr double kTimerHz = 1193182.0;
inline constexpr double kTickNs = 65536.0 * 1e9 / kTimerHz;  // one clock tick, 1/18.2065 s
inline constexpr double kTicksPerSecond = 18.20648;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Nanos now() const = 0;
};

// The tick number a moment falls in.
inline std::int64_t tickOf(Nanos t) { return static_cast<std::int64_t>(static_cast<double>(t) / kTickNs); }
inline Nanos tickStart(std::int64_t tick) { return static_cast<Nanos>(std::ceil(static_cast<double>(tick) * kTickNs)); }

}  // namespace lk
