// The one pass over the journal that every writer reads: line by line as the bytes come, with every
// table bounded (pupils, words, chart points, the last results), so that a journal of any length,
// or one made to exhaust the teacher's memory, costs the same few megabytes.
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/Text.h"
#include "report/Report.h"

namespace lk::report {

using namespace lk::journal;

namespace {

constexpr std::size_t kKinds = 3;
constexpr std::size_t kLongestName = 256;  // bytes of a login name; a longer one is no row of ours
constexpr std::size_t kLongestWord = 48;   // bytes of a word (no Polish word comes near); a longer one is not counted
constexpr std::size_t kFormsPerWord = 4;   // letter-case forms remembered per word

// ---- Hashing: the pupils' names and the words are the journal's, and the journal may be made to
// collide in a hash known beforehand; the seed is drawn once a process, so nobody can aim at it.

std::uint64_t hashSeed() {
  static const std::uint64_t seed = [] {
    std::uint64_t s = 0;
    if (::getrandom(&s, sizeof s, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof s))
      s = reinterpret_cast<std::uintptr_t>(&s) ^ 0x9E3779B97F4A7C15u;
    return s;
  }();
  return seed;
}

std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93u;
  h ^= h >> 32;
  return h;
}

std::uint64_t load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

std::uint64_t load4(const char* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// Eight bytes at a time, the last eight (or four) overlapping the ones before: the texts are short
// (names, words of at most 48 bytes), and a call of the library's copy for the tail cost more than
// the whole hash.
std::uint64_t hashOf(std::string_view s) {
  const char* p = s.data();
  const std::size_t n = s.size();
  std::uint64_t h = hashSeed() ^ (n * 0x9E3779B97F4A7C15u);
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) h = mix(h ^ load8(p + i)) + 0x9E3779B97F4A7C15u;
    h = mix(h ^ load8(p + n - 8));
  } else if (n >= 4) {
    h = mix(h ^ (load4(p) << 32 | load4(p + n - 4)));
  } else if (n > 0) {
    const auto b = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])); };
    h = mix(h ^ (b(0) << 16 | b(n / 2) << 8 | b(n - 1)));
  }
  return mix(h);
}

// Whether two short texts are the same, without a call of the library's compare.
bool same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const std::size_t n = a.size();
  const char *p = a.data(), *q = b.data();
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (load8(p + i) != load8(q + i)) return false;
    return load8(p + n - 8) == load8(q + n - 8);
  }
  if (n >= 4) return load4(p) == load4(q) && load4(p + n - 4) == load4(q + n - 4);
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != q[i]) return false;
  return true;
}

// ---- Words: counted without regard to letter case, ordered as in a Polish dictionary.

// One character of a word, by the shared UTF-8 reader; a malformed byte (a journal edited by hand)
// stands for itself, above every character.
char32_t decode(std::string_view s, std::size_t& i) {
  const std::size_t start = i;
  const char32_t c = cp::decodeUtf8(s, i);
  if (c == U'\uFFFD' && s.substr(start, i - start) != "\xEF\xBF\xBD") return 0x110000 + byteAt(s, start);
  return c;
}

// Into `out`, of word.size() bytes. Byte by byte: the capitals that change are ASCII and two-byte
// sequences (Latin-1 C3 80..9E but for the multiplication sign, and the Polish capitals of C4 and
// C5, each one code below its small letter); any other byte, malformed ones included, stays as it is.
void smallLetters(std::string_view word, char* out) {
  // Read from the word and written once: a call of the library's copy first cost as much as the loop.
  const std::size_t n = word.size();
  const char* in = word.data();
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      out[i] = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
      continue;
    }
    out[i] = in[i];
    if (i + 1 >= n) break;
    const auto next = static_cast<unsigned char>(in[i + 1]);
    if (b == 0xC3 && next >= 0x80 && next <= 0x9E && next != 0x97) {
      out[++i] = static_cast<char>(next + 0x20);
    } else if ((b == 0xC4 && (next == 0x84 || next == 0x86 || next == 0x98)) ||
               (b == 0xC5 && (next == 0x81 || next == 0x83 || next == 0x9A || next == 0xB9 || next == 0xBB))) {
      out[++i] = static_cast<char>(next + 1);
    }
  }
}

void smallLetters(std::string_view word, std::string& out) {
  out.resize(word.size());
  smallLetters(word, out.data());
}

// A word's place in a Polish dictionary: ą after a, ć after c, ..., ź after z, ż last.
std::vector<std::uint32_t> dictionaryKey(std::string_view word) {
  static constexpr std::u32string_view kAlphabet = U"aąbcćdeęfghijklłmnńoópqrsśtuvwxyzźż";
  std::vector<std::uint32_t> key;
  for (std::size_t i = 0; i < word.size();) {
    const char32_t c = decode(word, i);
    const std::size_t at = kAlphabet.find(c);
    key.push_back(at == std::u32string_view::npos ? 0x100u + static_cast<std::uint32_t>(c)
                                                  : static_cast<std::uint32_t>(at) + 0x61u);
  }
  return key;
}

// The words a pupil missed in one kind, by the space-saving count: up to a bound, every distinct
// word is counted exactly; beyond it a new word takes the place of the least counted one and
// inherits its count, so that a word missed often is never lost, and only rare words are.
class WordCount {
 public:
  // A word in small letters and its hash, made before the word is counted: the words of a row are
  // looked up after all of them have been prepared, so that the waits for memory of their table
  // entries and slots overlap instead of coming one after another.
  // Left uninitialised until prepared: a row's batch of them is made for every row.
  struct Key {
    std::string_view form() const { return {text, size}; }
    const char* text;  // the word as it stands in the row
    std::size_t size;
    std::uint64_t hash;
    bool counted;  // false for a word too long to be counted
    char small[kLongestWord];
  };
  void prepare(std::string_view form, Key& k) const {
    k.text = form.data();
    k.size = form.size();
    k.counted = form.size() <= kLongestWord;
    if (!k.counted) return;
    smallLetters(form, k.small);
    k.hash = hashOf(std::string_view(k.small, k.size));
    if (!table_.empty()) __builtin_prefetch(&table_[k.hash & (table_.size() - 1)]);
  }
  // The slot at the key's first place in the table, wanted next.
  void prefetchSlot(const Key& k) const {
    if (table_.empty() || !k.counted) return;
    const std::uint64_t e = table_[k.hash & (table_.size() - 1)];
    if (e == 0) return;
    const char* slot = reinterpret_cast<const char*>(&slots_[(e & 0xFFFFFFFFu) - 1]);
    __builtin_prefetch(slot);
    __builtin_prefetch(slot + sizeof(Slot) - 1);  // its first form, on the next line
  }

  // `budget` is shared by all groups: the words counted in all.
  void add(const Key& k, std::size_t& budget) {
    if (!k.counted) {
      leftOut_ = true;
      return;
    }
    const std::string_view form = k.form(), key(k.small, k.size);
    const std::uint64_t hash = k.hash;
    std::size_t at = find(key, hash);
    if (!table_.empty() && table_[at] != 0) {
      const auto n = static_cast<std::uint32_t>(table_[at] - 1);
      Slot& s = slots_[n];
      ++s.count;
      addForm(s, form);
      if (heaped_) down(pos_[n]);
      return;
    }
    if (slots_.size() < kWordsPerGroup && (budget < kWordBudget || slots_.size() < kWordFloor)) {
      ++budget;
      const auto n = static_cast<std::uint32_t>(slots_.size());
      slots_.push_back({std::string(key), hash, 1, {std::string(form), 1}, {}});
      if (2 * slots_.size() > table_.size()) {
        grow();
        at = find(key, hash);
      }
      table_[at] = entry(n, hash);
      return;
    }
    // The least counted word gives up its place. The heap that finds it is built only now: a count
    // that never reaches its bound never pays for it.
    if (!heaped_) {
      heaped_ = true;
      for (std::uint32_t i = 0; i < slots_.size(); ++i) {
        heap_.push_back(i);
        pos_.push_back(i);
        up(i);
      }
    }
    leftOut_ = true;
    const std::uint32_t n = heap_[0];
    Slot& s = slots_[n];
    // The slot's strings are reused: a flood of new words allocates nothing.
    erase(find(s.key, s.hash));
    s.key.assign(key);
    s.hash = hash;
    table_[find(key, hash)] = entry(n, hash);
    ++s.count;
    s.first.text.assign(form);
    s.first.count = 1;
    s.more.clear();
    down(0);
  }

  std::vector<Misspelling> top(std::size_t n) const {
    struct Ranked {
      const Slot* slot;
      std::vector<std::uint32_t> key;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(slots_.size());
    for (const Slot& s : slots_) ranked.push_back({&s, dictionaryKey(s.key)});
    const std::size_t count = std::min(n, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(count), ranked.end(),
                      [](const Ranked& a, const Ranked& b) {
                        return a.slot->count != b.slot->count ? a.slot->count > b.slot->count : a.key < b.key;
                      });
    std::vector<Misspelling> out;
    for (std::size_t i = 0; i < count; ++i) {
      const Slot& s = *ranked[i].slot;
      const Form* best = &s.first;
      for (const Form& f : s.more)
        if (f.count > best->count) best = &f;
      out.push_back({best->text, s.count});
    }
    return out;
  }

  bool leftOut() const { return leftOut_; }

 private:
  struct Form {
    std::string text;
    long long count = 0;
  };
  struct Slot {
    std::string key;  // the word in small letters
    std::uint64_t hash = 0;
    long long count = 0;
    Form first;              // the form met first, beside the key: nearly every word has no other
    std::vector<Form> more;  // the others, in the order first met
  };

  static void addForm(Slot& s, std::string_view form) {
    if (same(s.first.text, form)) {
      ++s.first.count;
      return;
    }
    for (Form& f : s.more) {
      if (same(f.text, form)) {
        ++f.count;
        return;
      }
    }
    if (1 + s.more.size() < kFormsPerWord) s.more.push_back({std::string(form), 1});
  }

  // The words' index: open addressing with linear probing, at most half full. An entry is the slot
  // number + 1 (0 is a free place) below the upper half of the hash, which most probes look at alone.
  static std::uint64_t entry(std::uint32_t slot, std::uint64_t hash) {
    return (hash & 0xFFFFFFFF00000000u) | (slot + 1u);
  }
  // Where the key is, or the free place where it would go.
  std::size_t find(std::string_view key, std::uint64_t hash) const {
    if (table_.empty()) return 0;
    const std::size_t mask = table_.size() - 1;
    const std::uint64_t tag = hash & 0xFFFFFFFF00000000u;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const std::uint64_t e = table_[i];
      if (e == 0) return i;
      if ((e & 0xFFFFFFFF00000000u) == tag && same(slots_[(e & 0xFFFFFFFFu) - 1].key, key)) return i;
    }
  }
  void grow() {
    std::vector<std::uint64_t> old(table_.empty() ? 32 : 2 * table_.size(), 0);
    old.swap(table_);
    const std::size_t mask = table_.size() - 1;
    for (const std::uint64_t e : old) {
      if (e == 0) continue;
      std::size_t i = slots_[(e & 0xFFFFFFFFu) - 1].hash & mask;
      while (table_[i] != 0) i = (i + 1) & mask;
      table_[i] = e;
    }
  }
  // Takes out the entry at `i`, moving up the entries after it that would no longer be found.
  void erase(std::size_t i) {
    const std::size_t mask = table_.size() - 1;
    for (std::size_t j = (i + 1) & mask; table_[j] != 0; j = (j + 1) & mask) {
      const std::size_t home = slots_[(table_[j] & 0xFFFFFFFFu) - 1].hash & mask;
      const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
      if (stays) continue;
      table_[i] = table_[j];
      i = j;
    }
    table_[i] = 0;
  }

  // A min-heap of slot numbers by count, with each slot's place in it.
  bool less(std::size_t a, std::size_t b) const { return slots_[heap_[a]].count < slots_[heap_[b]].count; }
  void swapAt(std::size_t a, std::size_t b) {
    std::swap(heap_[a], heap_[b]);
    pos_[heap_[a]] = a;
    pos_[heap_[b]] = b;
  }
  void up(std::size_t i) {
    while (i > 0 && less(i, (i - 1) / 2)) {
      swapAt(i, (i - 1) / 2);
      i = (i - 1) / 2;
    }
  }
  void down(std::size_t i) {
    for (;;) {
      std::size_t least = i;
      const std::size_t l = 2 * i + 1, r = l + 1;
      if (l < heap_.size() && less(l, least)) least = l;
      if (r < heap_.size() && less(r, least)) least = r;
      if (least == i) return;
      swapAt(i, least);
      i = least;
    }
  }

  std::vector<Slot> slots_;
  std::vector<std::uint64_t> table_;
  std::vector<std::uint32_t> heap_;
  std::vector<std::size_t> pos_;
  bool leftOut_ = false;
  bool heaped_ = false;
};

// ---- Time: the moment of a row as it is written (local time), for the chart's axis.

std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

int number(std::string_view s, std::size_t at, std::size_t n) {
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

// The row's time is checked by the row reader: 2024-05-06T14:03:09+02:00 or ...Z.
std::int64_t localSeconds(std::string_view iso) {
  const std::int64_t days = daysFromCivil(number(iso, 0, 4), static_cast<unsigned>(number(iso, 5, 2)),
                                          static_cast<unsigned>(number(iso, 8, 2)));
  return days * 86400 + number(iso, 11, 2) * 3600 + number(iso, 14, 2) * 60 + number(iso, 17, 2);
}

// ---- A pupil's figures in one kind.

struct Group {
  long long taken = 0, finished = 0, wrong = 0, answered = 0, hints = 0;
  std::vector<Point> points;
  long long perPoint = 1;  // tests a point holds once the chart is full
  // The last results, without their words, in a ring; the user and the kind are the group's own.
  struct Last : TestFigures {
    std::array<char, 25> time;  // as the row reader checked it: 20 or 25 bytes
    std::uint8_t timeSize = 0;
  };
  std::array<Last, kLastResults> last;
  std::size_t lastCount = 0, lastNext = 0;

  void keep(const RowView& r) {
    Last& k = last[lastNext];
    k.timeSize = static_cast<std::uint8_t>(std::min(r.time.size(), k.time.size()));
    std::memcpy(k.time.data(), r.time.data(), k.timeSize);
    k.figures() = r.figures();
    lastNext = (lastNext + 1) % kLastResults;
    lastCount = std::min(lastCount + 1, kLastResults);
  }
  WordCount words;

  void addTest(const RowView& r) {
    if (points.size() == kPointsPerGroup && points.back().tests >= perPoint) {
      // Neighbours merged in pairs: the chart keeps its shape at half the detail.
      std::vector<Point> merged;
      merged.reserve(kPointsPerGroup);
      for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        Point p = points[i];
        const Point& q = points[i + 1];
        p.when = q.when;
        p.lastTest = q.lastTest;
        p.tests += q.tests;
        p.wrong += q.wrong;
        p.answered += q.answered;
        p.hints += q.hints;
        merged.push_back(p);
      }
      points = std::move(merged);
      perPoint *= 2;
    }
    const std::int64_t when = localSeconds(r.time);
    if (!points.empty() && points.back().tests < perPoint) {
      Point& p = points.back();
      p.when = when;
      p.lastTest = r.test;
      ++p.tests;
      p.wrong += r.wrong;
      p.answered += r.answered;
      p.hints += r.hints;
    } else {
      points.push_back({when, r.test, r.test, 1, r.wrong, r.answered, r.hints});
    }
  }
};

std::optional<double> rate(double wrong, double answered) {
  if (answered <= 0) return std::nullopt;
  return 100.0 * wrong / answered;
}

// The rate over the tests [from, to) of the series; a point of several tests counts with the share
// of it that falls in the range (exact while every point is one test).
std::optional<double> rateOver(const std::vector<Point>& points, long long from, long long to) {
  double wrong = 0, answered = 0;
  long long at = 0;
  for (const Point& p : points) {
    const long long lo = std::max(at, from), hi = std::min(at + p.tests, to);
    if (hi > lo) {
      const double share = static_cast<double>(hi - lo) / static_cast<double>(p.tests);
      wrong += share * static_cast<double>(p.wrong);
      answered += share * static_cast<double>(p.answered);
    }
    at += p.tests;
  }
  return rate(wrong, answered);
}

Figures figuresOf(const std::string& user, std::size_t kind, Group& g) {
  Figures f;
  f.user = user;
  f.kind = kindText(kind);
  f.taken = g.taken;
  f.finished = g.finished;
  f.wrongPer100 = rate(static_cast<double>(g.wrong), static_cast<double>(g.answered));
  f.hintsPerTest = static_cast<double>(g.hints) / static_cast<double>(g.taken);
  const long long n = g.taken, half = n / 2;
  if (half > 0) {
    f.firstHalf = rateOver(g.points, 0, half);
    f.secondHalf = rateOver(g.points, n - half, n);
  }
  for (std::size_t i = 0; i < g.lastCount; ++i) {
    const Group::Last& k = g.last[(g.lastNext + kLastResults - g.lastCount + i) % kLastResults];
    Row& r = f.last.emplace_back();
    r.time.assign(k.time.data(), k.timeSize);
    r.user = f.user;
    r.kind = f.kind;
    r.figures() = k.figures();
  }
  f.misspelt = g.words.top(kTopWords);
  f.series = std::move(g.points);
  f.rareWordsLeftOut = g.words.leftOut();
  return f;
}

}  // namespace

namespace {

struct Pupil {
  std::string name;
  std::uint64_t hash = 0;
  std::array<std::unique_ptr<Group>, kKinds> kinds;
};

// The pupils by name: at most kMaxPupils, in a table of fixed size never more than half full.
class Pupils {
 public:
  // The pupil of that name, added while there is room; null for one beyond the bound.
  Pupil* find(std::string_view name) {
    const std::uint64_t hash = hashOf(name);
    std::size_t i = hash & (kTable - 1);
    for (; table_[i] != 0; i = (i + 1) & (kTable - 1)) {
      Pupil& p = *all_[table_[i] - 1];
      if (p.hash == hash && same(p.name, name)) return &p;
    }
    if (all_.size() == kMaxPupils) return nullptr;
    all_.push_back(std::make_unique<Pupil>());
    all_.back()->name.assign(name);
    all_.back()->hash = hash;
    table_[i] = static_cast<std::uint16_t>(all_.size());
    return all_.back().get();
  }
  std::vector<std::unique_ptr<Pupil>>& all() { return all_; }
  void clear() {
    all_.clear();
    table_.fill(0);
  }

 private:
  static constexpr std::size_t kTable = 512;
  static_assert(kTable >= 2 * kMaxPupils && (kTable & (kTable - 1)) == 0);
  std::vector<std::unique_ptr<Pupil>> all_;
  std::array<std::uint16_t, kTable> table_{};
};

}  // namespace

struct Summariser::State {
  Report report;
  Pupils pupils;
  // The user of the line before: a class's rows come in runs of one pupil's tests.
  Pupil* current = nullptr;
  RowView scratch;
  std::size_t wordsCounted = 0;
  std::string carry;  // the start of a line whose end has not come yet
  bool overlong = false;
  bool atStart = true;
  std::string head;  // the first bytes, until it is known whether they are a byte order mark
  std::vector<std::string> fields;

  // Whole lines to line(); the start of the last one kept for the next piece. A line longer than
  // kLongestLine is no row: it is skipped without being kept.
  void consume(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t lf = bytes.find('\n');
      if (lf == std::string_view::npos) {
        if (!overlong) carry += bytes;
        if (carry.size() > kLongestLine) {
          carry.clear();
          carry.shrink_to_fit();
          overlong = true;
        }
        return;
      }
      if (overlong) {
        ++report.skipped;
        overlong = false;
      } else if (carry.empty()) {
        if (lf <= kLongestLine)
          take(bytes.substr(0, lf));
        else
          ++report.skipped;
      } else if (carry.size() + lf <= kLongestLine) {
        carry += bytes.substr(0, lf);
        take(carry);
        carry.clear();
      } else {
        ++report.skipped;
        carry.clear();
      }
      bytes.remove_prefix(lf + 1);
    }
  }

  void take(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || isHeader(line)) return;
    RowView& row = scratch;
    if (!parseRowView(line, fields, row) || row.user.size() > kLongestName) {
      ++report.skipped;
      return;
    }
    if (current == nullptr || !same(current->name, row.user)) {
      Pupil* p = pupils.find(row.user);
      if (p == nullptr) {
        ++report.rowsOfPupilsLeftOut;
        return;
      }
      current = p;
    }
    auto& slot = current->kinds[row.kind];
    if (!slot) slot = std::make_unique<Group>();
    Group& g = *slot;
    ++g.taken;
    if (row.outcome == Outcome::Finished) ++g.finished;
    g.wrong += row.wrong;
    g.answered += row.answered;
    g.hints += row.hints;
    g.addTest(row);
    // The words in batches: all of a batch prepared, then counted in their order.
    constexpr std::size_t kBatch = 8;
    std::array<WordCount::Key, kBatch> keys;
    std::size_t batch = 0;
    const auto count = [&] {
      for (std::size_t i = 0; i < batch; ++i) g.words.prefetchSlot(keys[i]);
      for (std::size_t i = 0; i < batch; ++i) g.words.add(keys[i], wordsCounted);
      batch = 0;
    };
    const std::string_view words = row.words;
    for (std::size_t i = 0, start = 0; i <= words.size(); ++i) {
      if (i < words.size() && words[i] != ' ') continue;
      if (i > start) {
        g.words.prepare(words.substr(start, i - start), keys[batch]);
        if (++batch == kBatch) count();
      }
      start = i + 1;
    }
    count();
    g.keep(row);
  }
};

Summariser::Summariser() : state_(new State) {}
Summariser::~Summariser() { delete state_; }

void Summariser::feed(std::string_view bytes) {
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";  // a spreadsheet's byte order mark
  State& s = *state_;
  if (s.atStart) {
    while (!bytes.empty() && s.head.size() < kBom.size() && kBom.starts_with(s.head)) {
      s.head += bytes.front();
      bytes.remove_prefix(1);
    }
    if (s.head.size() < kBom.size() && kBom.starts_with(s.head)) return;  // it may come in pieces
    s.atStart = false;
    if (s.head != kBom) s.consume(s.head);
    s.head.clear();
  }
  s.consume(bytes);
}

Report Summariser::finish() {
  State& s = *state_;
  if (s.atStart) s.consume(s.head);  // fewer bytes than a byte order mark in all
  s.atStart = false;
  if (s.overlong)
    ++s.report.skipped;
  else if (!s.carry.empty())
    s.take(s.carry);
  s.carry.clear();
  s.overlong = false;
  std::vector<std::unique_ptr<Pupil>>& byName = s.pupils.all();
  // Pupils as in the class register: in Polish alphabetical order without regard to case (Łukasz
  // after Lena, not after Zosia), names that differ only in case in the order of their bytes.
  std::vector<std::pair<std::vector<std::uint32_t>, std::size_t>> order;
  order.reserve(byName.size());
  std::string small;
  for (std::size_t i = 0; i < byName.size(); ++i) {
    smallLetters(byName[i]->name, small);
    order.emplace_back(dictionaryKey(small), i);
  }
  std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : byName[a.second]->name < byName[b.second]->name;
  });
  for (const auto& [key, i] : order) {
    Pupil& p = *byName[i];
    for (std::size_t k = 0; k < p.kinds.size(); ++k)
      if (p.kinds[k]) {
        s.report.groups.push_back(figuresOf(p.name, k, *p.kinds[k]));
        s.report.rareWordsLeftOut = s.report.rareWordsLeftOut || s.report.groups.back().rareWordsLeftOut;
      }
  }
  s.current = nullptr;
  s.pupils.clear();
  return std::move(s.report);
}

Report summarise(std::string_view journal) {
  Summariser s;
  s.feed(journal);
  return s.finish();
}

}  // namespace lk::report
