// The music language parser on arbitrary text, from an arbitrary starting state, and the speaker's
// schedule of what it gives.
//
// Input: four bytes for the starting state (octave, length, tempo, articulation), then the tune text.
//
// What must hold: every entry lasts at least one unit and at most 65,535 clock ticks (the longest a
// sound of the PC lasts); a note sounds at a real frequency; the state stays in its ranges; parsing is
// repeatable; the schedule is an unbroken run of entries forward in time.
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FuzzRig.h"
#include "platform/Sound.h"

namespace {

constexpr std::int64_t kMaxUnits = 65535LL * 32;

class Schedule : public lk::SoundOut {
 public:
  void scheduled(const lk::ScheduledTone& t) override { tones.push_back(t); }
  void silenced(lk::Nanos) override {}
  std::vector<lk::ScheduledTone> tones;
};

void checkState(const lk::MmlState& s) {
  LK_FUZZ_CHECK(s.octave >= 0 && s.octave <= 6, "octave %d", s.octave);
  LK_FUZZ_CHECK(s.length >= 1 && s.length <= 64, "length %d", s.length);
  LK_FUZZ_CHECK(s.tempo >= 32 && s.tempo <= 255, "tempo %d", s.tempo);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lk;
  if (size < 4) return 0;
  MmlState start;
  start.octave = data[0] % 7;
  start.length = 1 + data[1] % 64;
  start.tempo = 32 + data[2] % 224;
  start.articulation = static_cast<MmlState::Articulation>(data[3] % 3);
  start.background = (data[3] & 4) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 4, size - 4);

  MmlState state = start;
  const MmlResult r = parseMml(text, state);
  checkState(state);
  for (const ToneEntry& e : r.entries) {
    LK_FUZZ_CHECK(e.units >= 1 && e.units <= kMaxUnits, "an entry of %lld units", static_cast<long long>(e.units));
    LK_FUZZ_CHECK(e.frequency == 0 || (std::isfinite(e.frequency) && e.frequency >= 30 && e.frequency <= 32767),
                  "a note of %g Hz", e.frequency);
  }
  MmlState again = start;
  LK_FUZZ_CHECK(parseMml(text, again).entries == r.entries, "the same text parsed twice gave two tunes");

  Schedule out;
  Speaker speaker(&out);
  Nanos now = 1'000'000'000;
  for (const ToneEntry& e : r.entries) {
    // The program waits for room in the queue first; here the time simply moves on to that moment.
    if (speaker.full(now)) now = speaker.firstEnd(now);
    speaker.add(e, now);
  }
  Nanos previousEnd = 0;
  for (const ScheduledTone& t : out.tones) {
    LK_FUZZ_CHECK(t.end > t.start, "an entry from %lld to %lld", static_cast<long long>(t.start),
                  static_cast<long long>(t.end));
    LK_FUZZ_CHECK(t.start >= previousEnd, "entries overlap");
    previousEnd = t.end;
  }
  return 0;
}
