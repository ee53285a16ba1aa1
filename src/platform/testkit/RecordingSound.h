// A sound device for tests: keeps every scheduled entry and every silencing, and tells what a
// listener would have heard.
#pragma once

#include <mutex>
#include <vector>

#include "platform/Sound.h"

namespace lk {

class RecordingSound : public SoundOut {
 public:
  void scheduled(const ScheduledTone& tone) override;
  void silenced(Nanos at) override;

  // Everything as it arrived: tones and pauses (frequency 0), and the moments of silencing.
  std::vector<ScheduledTone> entries() const;
  std::vector<Nanos> silences() const;
  // The tones that sounded, in order: pauses left out, each cut where a later silencing stopped it,
  // tones that a silencing stopped before they began left out.
  std::vector<ScheduledTone> heard() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<ScheduledTone> entries_;
  std::vector<Nanos> silences_;
  std::vector<ScheduledTone> heard_;
};

// A duration in clock ticks, for readable expectations.
inline double ticksOf(const ScheduledTone& tone) { return static_cast<double>(tone.end - tone.start) / kTickNs; }

}  // namespace lk
