// The music macro language of the IBM PC, turned into speaker queue entries.
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/Sound.h"

namespace lk {
namespace {

constexpr int kSemitoneOfLetter[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G, C = 0
constexpr double kUnitsPerSecond = kTimerHz / 65536.0 * 32.0;
// Note number 0 is C of octave 0; A of octave 3 (note 45) is 440 Hz.
constexpr int kNoteOfA440 = 3 * 12 + 9;

double noteFrequency(int note) { return 440.0 * std::exp2((note - kNoteOfA440) / 12.0); }

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // The next character that is not a blank, upper-cased; 0 at the end.
  char next() {
    skipBlanks();
    if (pos_ >= text_.size()) return 0;
    return upper(text_[pos_++]);
  }
  char peek() {
    skipBlanks();
    return pos_ < text_.size() ? upper(text_[pos_]) : 0;
  }
  bool take(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  // A decimal number, if one follows. Very long numbers saturate so that a range check fails them.
  std::optional<long> number() {
    if (peek() < '0' || peek() > '9') return std::nullopt;
    long value = 0;
    while (peek() >= '0' && peek() <= '9') {
      value = std::min(value * 10 + (text_[pos_++] - '0'), 1'000'000L);
    }
    return value;
  }
  int dots() {
    int n = 0;
    while (take('.')) ++n;
    return n;
  }

 private:
  static char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
  void skipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool inRange(const std::optional<long>& n, long lo, long hi) { return n && *n >= lo && *n <= hi; }

// How long a note or pause of length `length` (1 whole, 4 quarter, ...) lasts, in units of 1/32 tick.
double lengthUnits(int length, int dots, const MmlState& state) {
  double seconds = 240.0 / (static_cast<double>(length) * state.tempo);
  for (int i = 0; i < dots; ++i) seconds *= 1.5;
  return seconds * kUnitsPerSecond;
}

// No sound of the PC lasts longer than 65,535 ticks; a run of dots that would make a note longer is
// held there, so that a duration always fits the schedule's arithmetic.
constexpr double kMaxUnits = 65535.0 * 32.0;

std::int64_t wholeUnits(double units) {
  auto n = static_cast<std::int64_t>(std::llround(std::min(units, kMaxUnits)));
  return n < 1 ? 1 : n;
}

void addRest(MmlResult& r, double units) { r.entries.push_back(ToneEntry{0, wholeUnits(units)}); }

// A sounding note: the tone for its articulated part, then a silent entry for the rest of its length.
void addNote(MmlResult& r, double frequency, double units, const MmlState& state) {
  double part = 1.0;
  if (state.articulation == MmlState::Articulation::Normal) part = 7.0 / 8.0;
  if (state.articulation == MmlState::Articulation::Staccato) part = 3.0 / 4.0;
  std::int64_t total = wholeUnits(units);
  std::int64_t sounding = std::min(wholeUnits(units * part), total);
  r.entries.push_back(ToneEntry{frequency, sounding});
  if (total > sounding) r.entries.push_back(ToneEntry{0, total - sounding});
}

}  // namespace

MmlResult parseMml(std::string_view text, MmlState& state) {
  MmlResult r;
  Reader in(text);
  auto fail = [&r] {
    r.ok = false;
    return r;
  };
  while (char c = in.next()) {
    if (c >= 'A' && c <= 'G') {
      int semitone = kSemitoneOfLetter[c - 'A'];
      // Only black keys have a sharp or a flat: no B#, E#, C- or F-.
      if (in.take('#') || in.take('+')) {
        if (c == 'B' || c == 'E') return fail();
        ++semitone;
      } else if (in.take('-')) {
        if (c == 'C' || c == 'F') return fail();
        --semitone;
      }
      int length = state.length;
      if (auto n = in.number()) {
        if (!inRange(n, 1, 64)) return fail();
        length = static_cast<int>(*n);
      }
      int dots = in.dots();
      addNote(r, noteFrequency(state.octave * 12 + semitone), lengthUnits(length, dots, state), state);
    } else if (c == 'N') {
      auto n = in.number();
      if (!inRange(n, 0, 84)) return fail();
      int dots = in.dots();
      double units = lengthUnits(state.length, dots, state);
      if (*n == 0) {
        addRest(r, units);
      } else {
        addNote(r, noteFrequency(static_cast<int>(*n) - 1), units, state);
      }
    } else if (c == 'P') {
      auto n = in.number();
      if (!inRange(n, 1, 64)) return fail();
      int dots = in.dots();
      addRest(r, lengthUnits(static_cast<int>(*n), dots, state));
    } else if (c == 'O') {
      auto n = in.number();
      if (!inRange(n, 0, 6)) return fail();
      state.octave = static_cast<int>(*n);
    } else if (c == 'L') {
      auto n = in.number();
      if (!inRange(n, 1, 64)) return fail();
      state.length = static_cast<int>(*n);
    } else if (c == 'T') {
      auto n = in.number();
      if (!inRange(n, 32, 255)) return fail();
      state.tempo = static_cast<int>(*n);
    } else if (c == '>') {
      if (state.octave < 6) ++state.octave;
    } else if (c == '<') {
      if (state.octave > 0) --state.octave;
    } else if (c == 'M') {
      switch (in.next()) {
        case 'N': state.articulation = MmlState::Articulation::Normal; break;
        case 'L': state.articulation = MmlState::Articulation::Legato; break;
        case 'S': state.articulation = MmlState::Articulation::Staccato; break;
        case 'B': state.background = true; break;
        case 'F': state.background = false; break;
        default: return fail();
      }
    } else {
      return fail();
    }
  }
  return r;
}

}  // namespace lk
