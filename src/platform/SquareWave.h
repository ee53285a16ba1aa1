// Renders the speaker schedule as the PC speaker sounds it: a square wave at the frequency the timer
// really makes, silence for pauses and between tones. Pure, so the sound device and the tests share it.
#pragma once

#include <cstdint>
#include <span>

#include "platform/Sound.h"

namespace lk {

// Ties sample numbers to the clock: sample 0 sounds at `origin`, then one sample every 1/rate s.
struct SampleClock {
  Nanos origin = 0;
  int rate = 48000;
};

// The sample a moment falls on (rounded to the nearest sample boundary).
std::int64_t sampleAt(const SampleClock& clock, Nanos t);
// The moment a sample starts.
Nanos timeOfSample(const SampleClock& clock, std::int64_t sample);

inline constexpr std::int16_t kSquareAmplitude = 3000;  // about a tenth of full scale

// Fills `out` with the samples first .. first + out.size() - 1. A tone covers the samples from
// sampleAt(start) up to, not including, sampleAt(end), and starts with the high half of a period.
// Each sample is the mean of the wave over its interval, which keeps the edges from aliasing.
// Where tones overlap, the later one in the list wins.
void renderSquareWave(std::span<const ScheduledTone> tones, const SampleClock& clock, std::int64_t first,
                      std::span<std::int16_t> out, std::int16_t amplitude = kSquareAmplitude);

}  // namespace lk
