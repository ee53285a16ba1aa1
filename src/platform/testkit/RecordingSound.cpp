#include "platform/testkit/RecordingSound.h"

#include <algorithm>

namespace lk {

void RecordingSound::scheduled(const ScheduledTone& tone) {
  std::lock_guard lock(mutex_);
  entries_.push_back(tone);
  if (tone.frequency > 0 && tone.end > tone.start) heard_.push_back(tone);
}

void RecordingSound::silenced(Nanos at) {
  std::lock_guard lock(mutex_);
  silences_.push_back(at);
  std::erase_if(heard_, [at](const ScheduledTone& t) { return t.start >= at; });
  for (ScheduledTone& t : heard_) t.end = std::min(t.end, at);
}

std::vector<ScheduledTone> RecordingSound::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::vector<Nanos> RecordingSound::silences() const {
  std::lock_guard lock(mutex_);
  return silences_;
}

std::vector<ScheduledTone> RecordingSound::heard() const {
  std::lock_guard lock(mutex_);
  return heard_;
}

void RecordingSound::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  silences_.clear();
  heard_.clear();
}

}  // namespace lk
