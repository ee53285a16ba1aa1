// What the real program played, as SDL's disk driver writes it: signed 16-bit little-endian mono
// samples at 48 kHz for as long as the device is open. The program closes the device after a moment of
// silence and opens it again for the next tone, and the driver opens its file afresh each time (and
// would empty a regular file), so the capture reads a FIFO and keeps every opening's samples one after
// the other. The capture is cut into bursts (runs of sound between silences), and each burst's
// frequency is read from its zero crossings.
//
// The PC arithmetic is done here from first principles, not with the program's own helpers, so that
// a wrong divisor or a wrong duration in the program shows up as a difference.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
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
  int opening = 0;          // which opening of the device played it, from 0
  std::int64_t end() const { return start + length; }
};

// The samples of one opening of the device: [start, end) of the capture. Between two openings lies a
// silence of unknown length that left no samples.
struct Opening {
  std::int64_t start = 0;
  std::int64_t end = 0;
  bool closed = false;  // the device has been closed: nothing more comes into it
};

// Frequency over the samples [from, to): half-periods between the first and the last zero crossing,
// the crossings placed by linear interpolation. 0 with fewer than two crossings.
double frequencyIn(const std::vector<std::int16_t>& samples, std::int64_t from, std::int64_t to);

// Bursts closed by at least `minSilence` zero samples or by the closing of their opening (a burst
// still being written is left out). No burst runs from one opening into the next.
std::vector<Burst> findBursts(const std::vector<std::int16_t>& samples, const std::vector<Opening>& openings,
                              int minSilence = 24);
// The same for samples of a single opening still open.
std::vector<Burst> findBursts(const std::vector<std::int16_t>& samples, int minSilence = 24);

// Makes a FIFO at `fifo` and reads it on a thread of its own until destroyed, each time a writer
// closes it opening it again for the next one. There is always a reader, so the driver's opening of
// the file never waits.
class Capture {
 public:
  explicit Capture(std::filesystem::path fifo);  // throws std::system_error when the FIFO cannot be made
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // Takes in what the reader has received since the last call.
  void refresh();
  // The reader goes away (a writer's next write fails), and comes back: each returns once done.
  void leave();
  void comeBack();
  const std::vector<std::int16_t>& samples() const { return samples_; }
  const std::vector<Opening>& openings() const { return openings_; }
  std::vector<Burst> bursts() const { return findBursts(samples_, openings_); }
  const std::filesystem::path& file() const { return file_; }

 private:
  void read();
  int openForReading() const;
  void take(const char* bytes, std::size_t n);
  void closeOpening();

  std::filesystem::path file_;
  std::vector<std::int16_t> samples_;  // the test's copy
  std::vector<Opening> openings_;

  int fd_ = -1;  // the reader's; -1 while away
  std::atomic<bool> stop_{false};
  std::atomic<bool> away_{false};     // asked to go away
  std::atomic<bool> present_{false};  // the reader holds the FIFO open
  std::mutex mutex_;                  // guards the two below, which the reader fills
  std::vector<std::int16_t> received_;
  std::vector<Opening> receivedOpenings_;
  bool inOpening_ = false;  // the reader's own: a writer is sending
  std::string carry_;       // the reader's own: an odd byte waiting for its partner
  std::thread reader_;
};

// A burst for a failure message: "1900.0 Hz, 494 samples at 12345".
std::string describe(const Burst& b);

}  // namespace lk::e2e::capture
