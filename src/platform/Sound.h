// The speaker as a schedule on the clock. Tones and pauses wait in a queue of 32 entries; an entry
// counts as played once its end time has passed. A sound backend only renders what the schedule says
// plays now; without a sound device the schedule runs all the same, silently.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "platform/Clock.h"

namespace lk {

// One queue entry: a square wave of the given frequency, or a pause (frequency 0), lasting a whole
// number of units of 1/32 clock tick.
struct ToneEntry {
  double frequency = 0;
  std::int64_t units = 1;
  bool operator==(const ToneEntry&) const = default;
};

inline constexpr double kUnitNs = kTickNs / 32.0;

// An entry placed on the clock.
struct ScheduledTone {
  Nanos start = 0;
  Nanos end = 0;
  double frequency = 0;  // 0: silence
  bool operator==(const ScheduledTone&) const = default;
};

// The frequency the PC timer really gives for a requested one (1,193,182 Hz over a whole divisor).
int timerDivisor(double frequency);
double timerFrequency(double frequency);

// Receives the schedule as it is made; a device renders it, a test records it.
class SoundOut {
 public:
  virtual ~SoundOut() = default;
  virtual void scheduled(const ScheduledTone& tone) = 0;
  // Everything scheduled that has not finished by `at` is cut off.
  virtual void silenced(Nanos at) = 0;
};

class Speaker {
 public:
  static constexpr std::size_t kQueueSize = 32;

  explicit Speaker(SoundOut* out) : out_(out) {}

  // Entries not yet played at `now`.
  std::size_t pending(Nanos now);
  bool full(Nanos now) { return pending(now) >= kQueueSize; }
  // When the oldest pending entry ends (the moment a full queue gets room again).
  Nanos firstEnd(Nanos now);
  // When the last entry ends (now, when nothing is queued).
  Nanos lastEnd(Nanos now);
  // Places an entry behind the last one (or at `now` when the speaker is idle). The caller has
  // waited for room first.
  void add(const ToneEntry& entry, Nanos now);
  // Silences the speaker and empties the queue.
  void reset(Nanos now);

 private:
  void dropPlayed(Nanos now);
  SoundOut* out_;
  std::deque<ScheduledTone> queue_;
};

// Music macro language of the IBM PC. The state carries over from one tune text to the next, as on
// the PC: octave, length, tempo, articulation and foreground/background.
struct MmlState {
  enum class Articulation { Normal, Legato, Staccato };  // MN 7/8, ML all, MS 3/4
  int octave = 4;
  int length = 4;
  int tempo = 120;
  Articulation articulation = Articulation::Normal;
  bool background = false;  // MB: the program goes on while the tune plays; MF: it waits
};

struct MmlResult {
  std::vector<ToneEntry> entries;
  bool ok = true;  // false: a malformed text (the PC fails it with error 5); entries up to there kept
};

MmlResult parseMml(std::string_view text, MmlState& state);

}  // namespace lk
