// What the real program played, as SDL's disk driver writes it: signed 16-bit little-endian mono
// samples at 48 kHz from the moment the device opened. The capture is cut into bursts (runs of sound
// between silences), and each burst's frequency is read from its zero crossings.
//
// The PC arithmetic is done here from first principles, not with the program's own helpers, so that
// a wrong divisor or a wrong duration in the program shows up as a difference.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lk::e2e::capture {

inline constexpr int kRate = 48000;
inline constexpr double kTimerHz = 1193182.0;
// One clock tick is 65,536 periods of the timer; tone durations go in units of 1/32 tick.
inline constexpr double kSecondsPerUnit = 65536.0 / 32.0 / kTimerHz;
inline constexpr double kSamplesPerUnit = kSecondsPerUnit * kRate;  // about 82.39

// The frequency the PC timer really gives for a requested one: 1,193,182 Hz over the divisor
// rounded up (1,492 for 800 Hz).
double pcFrequency(double requested);
// Samples in a number of 1/32-tick units.
double unitsToSamples(double units);

struct Burst {
  std::int64_t start = 0;   // first sample that sounds
  std::int64_t length = 0;  // up to and including the last sample that sounds
  double frequency = 0;     // from the zero crossings over the whole burst
  int crossings = 0;
  int peak = 0;             // the largest magnitude of a sample
  int partial = 0;          // samples below the peak magnitude (edges of the square wave)
  bool startsHigh = false;  // the first sample is positive
  std::int64_t end() const { return start + length; }
};

// Frequency over the samples [from, to): half-periods between the first and the last zero crossing,
// the crossings placed by linear interpolation. 0 with fewer than two crossings.
double frequencyIn(const std::vector<std::int16_t>& samples, std::int64_t from, std::int64_t to);

// Bursts closed by at least `minSilence` zero samples (a burst still being written is left out).
std::vector<Burst> findBursts(const std::vector<std::int16_t>& samples, int minSilence = 24);

// The capture file, read as it grows.
class Capture {
 public:
  explicit Capture(std::filesystem::path file) : file_(std::move(file)) {}
  // Takes in what has been appended since the last call.
  void refresh();
  const std::vector<std::int16_t>& samples() const { return samples_; }
  std::vector<Burst> bursts() const { return findBursts(samples_); }
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  std::vector<std::int16_t> samples_;
  std::uintmax_t offset_ = 0;
  std::string carry_;  // an odd byte waiting for its partner
};

// A burst for a failure message: "1900.0 Hz, 494 samples at 12345".
std::string describe(const Burst& b);

}  // namespace lk::e2e::capture
