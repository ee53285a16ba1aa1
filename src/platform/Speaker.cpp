#include <algorithm>
#include <cmath>

#include "platform/Sound.h"

namespace lk {

// The PC programs its timer with a whole divisor of 1,193,182 Hz. The divisor is rounded up, which
// is what gives 1,492 for 800 Hz; a divisor never exceeds the 16 bits of the timer's counter.
int timerDivisor(double frequency) {
  if (!(frequency > 0)) return 0;
  double divisor = std::ceil(kTimerHz / frequency);
  return static_cast<int>(std::clamp(divisor, 1.0, 65535.0));
}

double timerFrequency(double frequency) {
  int divisor = timerDivisor(frequency);
  return divisor == 0 ? 0.0 : kTimerHz / divisor;
}

void Speaker::dropPlayed(Nanos now) {
  while (!queue_.empty() && queue_.front().end <= now) queue_.pop_front();
}

std::size_t Speaker::pending(Nanos now) {
  dropPlayed(now);
  return queue_.size();
}

Nanos Speaker::firstEnd(Nanos now) {
  dropPlayed(now);
  return queue_.empty() ? now : queue_.front().end;
}

Nanos Speaker::lastEnd(Nanos now) {
  dropPlayed(now);
  return queue_.empty() ? now : queue_.back().end;
}

void Speaker::add(const ToneEntry& entry, Nanos now) {
  dropPlayed(now);
  ScheduledTone t;
  t.start = queue_.empty() ? now : std::max(now, queue_.back().end);
  t.end =
      t.start + static_cast<Nanos>(std::llround(static_cast<double>(std::max<std::int64_t>(entry.units, 1)) * kUnitNs));
  t.frequency = entry.frequency;
  queue_.push_back(t);
  if (out_) out_->scheduled(t);
}

void Speaker::reset(Nanos now) {
  queue_.clear();
  if (out_) out_->silenced(now);
}

}  // namespace lk
