#include "platform/SquareWave.h"

#include <algorithm>
#include <cmath>

namespace lk {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// Integer floor division, for moments before the origin.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The integral of a square wave of period 1 (+1 in the first half, -1 in the second) from 0 to x.
double squareIntegral(double x) {
  double f = x - std::floor(x);
  return f < 0.5 ? f : 1.0 - f;
}

}  // namespace

std::int64_t sampleAt(const SampleClock& clock, Nanos t) {
  // Split the offset so that hours of nanoseconds times the rate cannot overflow.
  std::int64_t d = t - clock.origin;
  std::int64_t whole = floorDiv(d, kNanosPerSecond);
  std::int64_t rest = d - whole * kNanosPerSecond;  // 0 .. 1e9 - 1
  return whole * clock.rate + (rest * clock.rate + kNanosPerSecond / 2) / kNanosPerSecond;
}

Nanos timeOfSample(const SampleClock& clock, std::int64_t sample) {
  std::int64_t whole = floorDiv(sample, clock.rate);
  std::int64_t rest = sample - whole * clock.rate;
  return clock.origin + whole * kNanosPerSecond + (rest * kNanosPerSecond) / clock.rate;
}

void renderSquareWave(std::span<const ScheduledTone> tones, const SampleClock& clock, std::int64_t first,
                      std::span<std::int16_t> out, std::int16_t amplitude) {
  std::fill(out.begin(), out.end(), std::int16_t{0});
  const std::int64_t last = first + static_cast<std::int64_t>(out.size());
  for (const ScheduledTone& tone : tones) {
    const std::int64_t begin = sampleAt(clock, tone.start);
    const std::int64_t end = sampleAt(clock, tone.end);
    const std::int64_t from = std::max(begin, first);
    const std::int64_t to = std::min(end, last);
    if (from >= to) continue;
    const double frequency = timerFrequency(tone.frequency);
    if (frequency <= 0) {
      std::fill(out.begin() + (from - first), out.begin() + (to - first), std::int16_t{0});
      continue;
    }
    const double step = frequency / clock.rate;  // periods per sample
    for (std::int64_t n = from; n < to; ++n) {
      double phase = static_cast<double>(n - begin) * step;
      double mean = (squareIntegral(phase + step) - squareIntegral(phase)) / step;
      out[static_cast<std::size_t>(n - first)] = static_cast<std::int16_t>(std::lround(mean * amplitude));
    }
  }
}

}  // namespace lk
