// The speaker: the tune parser, the 32-entry queue on the clock, and the square wave it renders to.
#include "platform/Sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numeric>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/SquareWave.h"
#include "platform/testkit/RecordingSound.h"

namespace lk {

void PrintTo(const ToneEntry& e, std::ostream* os) { *os << "{" << e.frequency << " Hz, " << e.units << " units}"; }

namespace {

// One unit is 1/32 tick; a second is 1,193,182 / 65,536 * 32 = 582.608 units.
std::int64_t totalUnits(const std::vector<ToneEntry>& entries) {
  return std::accumulate(entries.begin(), entries.end(), std::int64_t{0},
                         [](std::int64_t sum, const ToneEntry& e) { return sum + e.units; });
}

// Durations only: each entry as +units for a tone and -units for a silent one.
std::vector<std::int64_t> shape(const std::vector<ToneEntry>& entries) {
  std::vector<std::int64_t> out;
  for (const ToneEntry& e : entries) out.push_back(e.frequency > 0 ? e.units : -e.units);
  return out;
}

struct DurationCase {
  const char* name;
  std::string text;
  std::vector<std::int64_t> shape;  // +tone units, -silent units
};
void PrintTo(const DurationCase& c, std::ostream* os) {
  *os << c.name << ": \"" << (c.text.size() > 40 ? c.text.substr(0, 40) + "..." : c.text) << '"';
}

class MmlDurations : public ::testing::TestWithParam<DurationCase> {};

TEST_P(MmlDurations, EntriesHaveTheLengthsOfTheNotes) {
  MmlState state;
  MmlResult r = parseMml(GetParam().text, state);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(shape(r.entries), GetParam().shape);
}

std::string dots(std::size_t n) { return std::string(n, '.'); }

// T120 quarter = 0.5 s = 291.30 units; MN sounds 7/8 (254.89), MS 3/4 (218.48). L16 at T155 is
// 240 / (16 * 155) = 0.09677 s = 56.38 units: MN 49.33, MS 42.29. The whole note rounds once, its
// sounding part rounds, and the silent tail is the difference, so a tune keeps its tempo.
//
// A run of dots makes a note half as long again for each dot. Forty of them once grew a note past
// any clock, and past what the schedule's arithmetic holds; now the note stops at the PC's longest
// sound, 65535 ticks (2,097,120 units), and sounds all of it.
INSTANTIATE_TEST_SUITE_P(
    Table, MmlDurations,
    ::testing::Values(DurationCase{"QuarterLegato", "ML T120 L4 C", {291}},
                      DurationCase{"QuarterNormalIsTheDefault", "T120 L4 C", {255, -36}},
                      DurationCase{"QuarterStaccato", "MS T120 L4 C", {218, -73}},
                      DurationCase{"DottedEighth", "ML T120 C8.", {218}},    // 0.375 s
                      DurationCase{"TwoDotsLegato", "ML T120 C4..", {655}},  // 0.5 * 1.5 * 1.5 s
                      DurationCase{"TwoDotsNormal", "L4 C..", {574, -81}},   // T120 by default: 2.25 quarters
                      DurationCase{"OwnLengthWins", "ML T120 L8 C4 C", {291, 146}},
                      DurationCase{"SixteenthLegato", "L16 T155 ML B", {56}},
                      DurationCase{"SixteenthNormal", "L16 T155 MN B", {49, -7}},
                      DurationCase{"SixteenthStaccato", "L16 T155 MS B", {42, -14}},
                      DurationCase{"PausesIgnoreTheArticulation", "T120 P4 P8.", {-291, -218}},
                      DurationCase{"N0Rests", "T120 L4 N0", {-291}},
                      DurationCase{"Shortest", "T255 L64 ML C", {9}},  // 8.57 units
                      DurationCase{"BlanksAndCase", "  m l   t 120  c 4 ", {291}}, DurationCase{"NoNotes", "MB MF", {}},
                      DurationCase{"FortyDotsStopAtTheLongestSound", "D5" + dots(40), {2097120}},
                      DurationCase{"FourHundredDots", "D5" + dots(400), {2097120}},
                      DurationCase{"TwoThousandDots", "D5" + dots(2000), {2097120}}),
    [](const auto& c) { return std::string(c.param.name); });

struct PitchCase {
  const char* text;
  double hertz;
};
void PrintTo(const PitchCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class MmlPitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P(MmlPitch, NotesAreEquallyTemperedWithA440InOctaveThree) {
  MmlState state;
  MmlResult r = parseMml(GetParam().text, state);
  ASSERT_TRUE(r.ok);
  ASSERT_FALSE(r.entries.empty());
  EXPECT_NEAR(r.entries.front().frequency, GetParam().hertz, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Table, MmlPitch,
                         ::testing::Values(PitchCase{"O3A", 440.0}, PitchCase{"A", 880.0},  // octave 4 by default
                                           PitchCase{"O3C", 261.63}, PitchCase{"O0C", 32.70}, PitchCase{"O2G#", 207.65},
                                           PitchCase{"O2A-", 207.65}, PitchCase{"O2G+", 207.65},
                                           PitchCase{"O2B", 246.94}, PitchCase{"N1", 32.70}, PitchCase{"N46", 440.0},
                                           PitchCase{"N84", 3951.07}, PitchCase{"O3>A", 880.0},
                                           PitchCase{"O3<A", 220.0}, PitchCase{"O6>A", 3520.0},
                                           PitchCase{"O0<C", 32.70}));

TEST(Mml, MalformedTextFailsAndKeepsTheEntriesBeforeIt) {
  for (const char* bad : {"H",  "O7",  "O",  "L0",  "L65", "T31", "T256",
                          "P0", "P65", "P",  "N85", "N",   "MX",  "M",
                          "B#", "E+",  "C-", "F-",  "C0",  "C65", "O99999999999999999999",
                          "X",  ";"}) {
    MmlState state;
    EXPECT_FALSE(parseMml(bad, state).ok) << bad;
  }
  MmlState state;
  MmlResult r = parseMml("ML C D Q E", state);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.entries.size(), 2u);
}

TEST(Mml, StateCarriesOverFromOneTextToTheNext) {
  MmlState state;
  ASSERT_TRUE(parseMml("MB L16 T155", state).ok);
  EXPECT_TRUE(state.background);
  MmlResult r = parseMml("O2MSB", state);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(shape(r.entries), (std::vector<std::int64_t>{42, -14}));
  EXPECT_EQ(state.octave, 2);
  EXPECT_EQ(state.articulation, MmlState::Articulation::Staccato);
}

TEST(Mml, RewardTuneIsThirteenAndAHalfSecondsOfFiftySevenNotes) {
  const char* texts[] = {"MB L16 T155",
                         "O2MNB4P8MSBBMNB4P8MSBBB8G#8",
                         "E8G#8B8G#8B8O3E8O2B8G#8E8G#8",
                         "B8G#8B8O3E8O2MNB4P8MSBBMNB4",
                         "P8MSBBMNB4P8MSBBMNB4P8MSBB",
                         "B8BBB8B8B8BBB8B8B8BBB8B8B8BBB8B8MLB2B2B8P8P4P4"};
  // By hand, at L16 T155: text 2 has 4 sixteenths, 4 eighths (2 of them P8) and 2 quarters; text 3
  // 10 eighths; text 4 2 sixteenths, 5 eighths (1 P8), 2 quarters; text 5 6 sixteenths, 3 eighths (all
  // P8), 2 quarters; text 6 8 sixteenths, 14 eighths (1 P8), 2 quarters (both P4) and 2 halves.
  // That is 20 sixteenths (56 units each), 36 eighths (112.76 -> 113), 8 quarters (225.53 -> 226) and
  // 2 halves (451.05 -> 451): 1120 + 4068 + 1808 + 902 = 7898 units = 246.8 ticks = 13.56 s.
  // Of those 66 notes and pauses, 7 are P8 and 2 are P4: 57 notes sound.
  MmlState state;
  std::vector<ToneEntry> all;
  for (const char* t : texts) {
    MmlResult r = parseMml(t, state);
    ASSERT_TRUE(r.ok) << t;
    all.insert(all.end(), r.entries.begin(), r.entries.end());
  }
  EXPECT_EQ(totalUnits(all), 7898);
  EXPECT_NEAR(static_cast<double>(totalUnits(all)) * kUnitNs / 1e9, 13.56, 0.01);

  std::set<long> pitches;
  int notes = 0;
  for (const ToneEntry& e : all) {
    if (e.frequency == 0) continue;
    ++notes;
    pitches.insert(std::lround(e.frequency));
  }
  EXPECT_EQ(notes, 57);
  EXPECT_EQ(pitches, (std::set<long>{165, 208, 247, 330}));  // O2 E, G#, B and O3 E
  EXPECT_TRUE(state.background);
}

TEST(TimerDivisor, RoundsUpToAWholeDivisor) {
  struct Case {
    double hertz;
    int divisor;
  };
  for (Case c : {Case{800, 1492}, Case{500, 2387}, Case{1900, 628}, Case{37, 32249}, Case{440, 2712}, Case{1193182, 1},
                 Case{10, 65535}, Case{0, 0}}) {
    EXPECT_EQ(timerDivisor(c.hertz), c.divisor) << c.hertz;
  }
  EXPECT_NEAR(timerFrequency(800), 799.72, 0.005);
  EXPECT_EQ(timerFrequency(0), 0.0);
}

// The queue on the clock, watched by a recorder.
class SpeakerQueue : public ::testing::Test {
 protected:
  static constexpr Nanos kT0 = 5'000'000'000;
  RecordingSound heard;
  Speaker speaker{&heard};
  static Nanos unitsNs(std::int64_t units) { return std::llround(static_cast<double>(units) * kUnitNs); }
};

TEST_F(SpeakerQueue, ThirtyTwoEntriesFillItBackToBack) {
  for (int i = 0; i < 32; ++i) {
    ASSERT_FALSE(speaker.full(kT0)) << i;
    speaker.add(ToneEntry{i % 2 ? 0.0 : 500.0, 10 + i}, kT0);
  }
  EXPECT_TRUE(speaker.full(kT0));
  auto entries = heard.entries();
  ASSERT_EQ(entries.size(), 32u);
  EXPECT_EQ(entries[0].start, kT0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].end - entries[i].start, unitsNs(10 + static_cast<std::int64_t>(i)));
    if (i > 0) {
      EXPECT_EQ(entries[i].start, entries[i - 1].end);
    }
  }
  EXPECT_EQ(speaker.firstEnd(kT0), entries[0].end);
  EXPECT_EQ(speaker.lastEnd(kT0), entries.back().end);

  // The oldest entry ends: there is room for one more, and it goes behind the last.
  const Nanos later = entries[0].end;
  EXPECT_FALSE(speaker.full(later));
  EXPECT_EQ(speaker.pending(later), 31u);
  EXPECT_EQ(speaker.firstEnd(later), entries[1].end);
  speaker.add(ToneEntry{800, 5}, later);
  EXPECT_EQ(heard.entries().back().start, entries.back().end);
  EXPECT_TRUE(speaker.full(later));
}

TEST_F(SpeakerQueue, AnIdleSpeakerStartsAtOnce) {
  speaker.add(ToneEntry{500, 32}, kT0);
  const Nanos end = heard.entries().back().end;
  EXPECT_EQ(speaker.pending(end), 0u);
  EXPECT_EQ(speaker.lastEnd(end + 7), end + 7);
  speaker.add(ToneEntry{1900, 6}, end + 1000);
  EXPECT_EQ(heard.entries().back().start, end + 1000);
  EXPECT_EQ(heard.entries().back().frequency, 1900);
}

TEST_F(SpeakerQueue, ResetEmptiesTheQueueAndCutsWhatIsPlaying) {
  speaker.add(ToneEntry{500, 64}, kT0);
  speaker.add(ToneEntry{0, 64}, kT0);
  speaker.add(ToneEntry{800, 64}, kT0);
  const Nanos cut = kT0 + unitsNs(32);
  speaker.reset(cut);
  EXPECT_EQ(speaker.pending(cut), 0u);
  EXPECT_EQ(speaker.lastEnd(cut), cut);
  EXPECT_EQ(heard.silences(), std::vector<Nanos>{cut});
  // Only the first half of the first tone was heard; the pause and the 800 Hz tone never came.
  EXPECT_EQ(heard.heard(), (std::vector<ScheduledTone>{{kT0, cut, 500}}));
  speaker.add(ToneEntry{800, 1}, cut);
  EXPECT_EQ(heard.heard().back(), (ScheduledTone{cut, cut + unitsNs(1), 800}));
}

TEST(Speaker, RunsItsScheduleWithoutASoundDevice) {
  Speaker speaker(nullptr);
  for (int i = 0; i < 32; ++i) speaker.add(ToneEntry{500, 32}, 0);
  EXPECT_TRUE(speaker.full(0));
  EXPECT_EQ(speaker.lastEnd(0), 32 * std::llround(32 * kUnitNs));  // each entry to the nanosecond
  speaker.reset(1);
  EXPECT_EQ(speaker.pending(1), 0u);
}

// The square wave.
constexpr int kRate = 48000;

int zeroCrossings(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  int n = 0;
  int last = 0;
  for (std::size_t i = from; i < to; ++i) {
    int sign = (s[i] > 0) - (s[i] < 0);
    if (sign != 0 && last != 0 && sign != last) ++n;
    if (sign != 0) last = sign;
  }
  return n;
}

std::vector<std::int16_t> render(const std::vector<ScheduledTone>& tones, const SampleClock& clock, std::int64_t first,
                                 std::size_t count) {
  std::vector<std::int16_t> out(count, 1234);  // not silent to begin with: the renderer must clear it
  renderSquareWave(tones, clock, first, out);
  return out;
}

TEST(SquareWave, SoundsTheFrequencyOfTheTimerDivisor) {
  // One second of each: the crossings tell the timer's frequency apart from the requested one at
  // 10 kHz (divisor 120 gives 9,943 Hz).
  for (double hertz : {500.0, 800.0, 1900.0, 10000.0}) {
    SampleClock clock{0, kRate};
    auto s = render({{0, 1'000'000'000, hertz}}, clock, 0, kRate);
    EXPECT_NEAR(zeroCrossings(s, 0, s.size()), 2 * timerFrequency(hertz), 2.0) << hertz;
    auto [lo, hi] = std::minmax_element(s.begin(), s.end());
    EXPECT_GE(*lo, -kSquareAmplitude);
    EXPECT_LE(*hi, kSquareAmplitude);
    EXPECT_EQ(s.front(), kSquareAmplitude);  // every tone starts with the high half of a period
  }
}

TEST(SquareWave, ATickToneLastsExactlyItsSamples) {
  // A beep (4.5 ticks = 0.24716 s = 11,863.9 samples) that starts between two samples.
  const Nanos origin = 3'000'000'000;
  SampleClock clock{origin, kRate};
  const Nanos start = origin + 10'000'010;
  const Nanos end = start + std::llround(144 * kUnitNs);
  auto s = render({{start, end, 800}}, clock, 0, kRate);
  const std::int64_t first = sampleAt(clock, start), last = sampleAt(clock, end);
  EXPECT_EQ(first, 480);
  EXPECT_EQ(last - first, 11864);
  for (std::int64_t i = 0; i < kRate; ++i) {
    if (i < first || i >= last) {
      ASSERT_EQ(s[static_cast<std::size_t>(i)], 0) << i;
    }
  }
  EXPECT_NE(s[static_cast<std::size_t>(first)], 0);
  EXPECT_NE(s[static_cast<std::size_t>(last - 1)], 0);
}

TEST(SquareWave, PausesAndArticulationTailsAreSilent) {
  // A tune through the real queue: MN and MS notes with their tails, a pause, and a legato note.
  RecordingSound rec;
  Speaker speaker(&rec);
  MmlState state;
  MmlResult r = parseMml("T120 L8 O3 C MS E P8 ML G", state);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.entries.size(), 6u);  // C, tail, E, tail, pause, G
  const Nanos t0 = 2'000'000'000;
  for (const ToneEntry& e : r.entries) speaker.add(e, t0);
  const auto entries = rec.entries();
  SampleClock clock{t0 - 1'000'000, kRate};
  const std::int64_t total = sampleAt(clock, entries.back().end) + 100;
  auto s = render(entries, clock, 0, static_cast<std::size_t>(total));

  for (const ScheduledTone& e : entries) {
    auto from = static_cast<std::size_t>(sampleAt(clock, e.start));
    auto to = static_cast<std::size_t>(sampleAt(clock, e.end));
    ASSERT_LT(from, to);
    if (e.frequency == 0) {
      for (std::size_t i = from; i < to; ++i) ASSERT_EQ(s[i], 0) << "silent entry at sample " << i;
    } else {
      double seconds = static_cast<double>(to - from) / kRate;
      EXPECT_NEAR(zeroCrossings(s, from, to), 2 * timerFrequency(e.frequency) * seconds, 2.0) << e.frequency;
    }
  }
  // An eighth at T120 is 0.25 s = 145.65 -> 146 units: MN sounds 127 (127.4) and leaves a tail of
  // 19 units = 32.6 ms = 1,565.4 samples; MS sounds 109 (109.2) and leaves 37 = 3,048.4 samples.
  auto samples = [&](const ScheduledTone& e) { return sampleAt(clock, e.end) - sampleAt(clock, e.start); };
  EXPECT_NEAR(static_cast<double>(samples(entries[1])), 1565.4, 1.0);
  EXPECT_NEAR(static_cast<double>(samples(entries[3])), 3048.4, 1.0);
  EXPECT_NEAR(static_cast<double>(samples(entries[2])), 109 * kUnitNs * kRate / 1e9, 1.0);
}

TEST(SquareWave, RenderingInBuffersGivesTheSameSamplesAsAllAtOnce) {
  // The device asks for a buffer at a time; tones straddle the buffers, one begins before the first.
  const SampleClock clock{1'000'000'000, kRate};
  const std::vector<ScheduledTone> tones = {
      {900'000'000, 1'050'000'000, 1900}, {1'050'000'000, 1'060'000'000, 0}, {1'060'000'000, 1'200'000'000, 523.25}};
  const std::size_t count = 512 * 20;
  auto whole = render(tones, clock, 0, count);
  std::vector<std::int16_t> pieces;
  for (std::size_t at = 0; at < count; at += 512) {
    auto part = render(tones, clock, static_cast<std::int64_t>(at), 512);
    pieces.insert(pieces.end(), part.begin(), part.end());
  }
  EXPECT_EQ(pieces, whole);
  EXPECT_NE(whole[0], 0);  // the tone that began before the window is heard from its first sample
}

TEST(SampleClock, MapsMomentsToSamplesBothWays) {
  const SampleClock clock{1'000'000'000, 44100};
  EXPECT_EQ(sampleAt(clock, 1'000'000'000), 0);
  EXPECT_EQ(sampleAt(clock, 2'000'000'000), 44100);
  EXPECT_EQ(sampleAt(clock, 999'000'000), -44);  // -44.1
  EXPECT_EQ(sampleAt(clock, 1'000'011'337), 0);  // 0.49996 sample
  EXPECT_EQ(sampleAt(clock, 1'000'011'338), 1);  // 0.50001 sample
  // Two days in, still exact.
  EXPECT_EQ(sampleAt(clock, 1'000'000'000 + 172'800'000'000'000), 172'800LL * 44100);
  for (std::int64_t n : {0LL, 1LL, 44099LL, -7LL, 123456789LL}) EXPECT_EQ(sampleAt(clock, timeOfSample(clock, n)), n);
}

}  // namespace
}  // namespace lk
