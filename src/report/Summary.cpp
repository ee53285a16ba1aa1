// The one pass over the journal that every writer reads: line by line as the bytes come, with every
// table bounded (pupils, words, chart points, the last results), so that a journal of any length,
// or one made to exhaust the teacher's memory, costs the same few megabytes.
#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <unordered_map>

#include "platform/Text.h"
#include "report/Report.h"

namespace lk::report {

using namespace lk::journal;

namespace {

constexpr std::array<std::string_view, 3> kKinds = {"u/ó", "ch/h", "rz/ż"};
constexpr std::size_t kLongestName = 256;  // bytes of a login name; a longer one is no row of ours
constexpr std::size_t kLongestWord = 48;   // bytes of a word (no Polish word comes near); a longer one is not counted
constexpr std::size_t kFormsPerWord = 4;   // letter-case forms remembered per word

std::size_t kindIndex(std::string_view kind) {
  for (std::size_t i = 0; i < kKinds.size(); ++i)
    if (kKinds[i] == kind) return i;
  return kKinds.size();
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

// Into `out`, whose capacity is reused from word to word. Byte by byte: the capitals that change are
// ASCII and two-byte sequences (Latin-1 C3 80..9E but for the multiplication sign, and the Polish
// capitals of C4 and C5, each one code below its small letter); any other byte, malformed ones
// included, stays as it is.
void smallLetters(std::string_view word, std::string& out) {
  out.assign(word);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b < 0x80) {
      if (b >= 'A' && b <= 'Z') out[i] = static_cast<char>(b + 32);
      continue;
    }
    if (i + 1 >= out.size()) break;
    const auto next = static_cast<unsigned char>(out[i + 1]);
    if (b == 0xC3 && next >= 0x80 && next <= 0x9E && next != 0x97) {
      out[++i] = static_cast<char>(next + 0x20);
    } else if ((b == 0xC4 && (next == 0x84 || next == 0x86 || next == 0x98)) ||
               (b == 0xC5 && (next == 0x81 || next == 0x83 || next == 0x9A || next == 0xB9 || next == 0xBB))) {
      out[++i] = static_cast<char>(next + 1);
    }
  }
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
  // `budget` is shared by all groups: the words counted in all.
  void add(std::string_view form, std::size_t& budget) {
    if (form.size() > kLongestWord) {
      leftOut_ = true;
      return;
    }
    std::string& key = key_;
    smallLetters(form, key);
    if (const auto it = index_.find(key); it != index_.end()) {
      Slot& s = slots_[it->second];
      ++s.count;
      addForm(s, form);
      if (heaped_) down(pos_[it->second]);
      return;
    }
    if (slots_.size() < kWordsPerGroup && (budget < kWordBudget || slots_.size() < kWordFloor)) {
      ++budget;
      const auto n = static_cast<std::uint32_t>(slots_.size());
      const auto at = index_.emplace(key, n).first;
      slots_.push_back({&at->first, 1, {{std::string(form), 1}}});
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
    // The index's node and the form's string are reused: a flood of new words allocates nothing.
    auto node = index_.extract(*s.key);
    node.key().assign(key);
    s.key = &index_.insert(std::move(node)).position->first;
    ++s.count;
    s.forms.resize(1);
    s.forms[0].text.assign(form);
    s.forms[0].count = 1;
    down(0);
  }

  std::vector<Misspelling> top(std::size_t n) const {
    struct Ranked {
      const Slot* slot;
      std::vector<std::uint32_t> key;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(slots_.size());
    for (const Slot& s : slots_) ranked.push_back({&s, dictionaryKey(*s.key)});
    const std::size_t count = std::min(n, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(count), ranked.end(),
                      [](const Ranked& a, const Ranked& b) {
                        return a.slot->count != b.slot->count ? a.slot->count > b.slot->count : a.key < b.key;
                      });
    std::vector<Misspelling> out;
    for (std::size_t i = 0; i < count; ++i) {
      const Slot& s = *ranked[i].slot;
      const Form* best = &s.forms.front();
      for (const Form& f : s.forms)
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
    const std::string* key;  // the word in small letters: the index's own copy, which stays put
    long long count = 0;
    std::vector<Form> forms;  // in the order first met
  };

  static void addForm(Slot& s, std::string_view form) {
    for (Form& f : s.forms) {
      if (f.text == form) {
        ++f.count;
        return;
      }
    }
    if (s.forms.size() < kFormsPerWord) s.forms.push_back({std::string(form), 1});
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
  std::unordered_map<std::string, std::uint32_t> index_;
  std::vector<std::uint32_t> heap_;
  std::vector<std::size_t> pos_;
  bool leftOut_ = false;
  bool heaped_ = false;
  std::string key_;  // the word in small letters, reused from word to word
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
  // The last results, without their words, in a ring whose strings keep their capacity.
  std::array<Row, kLastResults> last;
  std::size_t lastCount = 0, lastNext = 0;

  void keep(const Row& r) {
    Row& k = last[lastNext];
    k.time.assign(r.time);
    k.user.assign(r.user);
    k.kind.assign(r.kind);
    k.test = r.test;
    k.gaps = r.gaps;
    k.answered = r.answered;
    k.wrong = r.wrong;
    k.hints = r.hints;
    k.outcome = r.outcome;
    k.seconds = r.seconds;
    lastNext = (lastNext + 1) % kLastResults;
    lastCount = std::min(lastCount + 1, kLastResults);
  }
  WordCount words;

  void addTest(const Row& r) {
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
  f.kind = kKinds[kind];
  f.taken = g.taken;
  f.finished = g.finished;
  f.wrongPer100 = rate(static_cast<double>(g.wrong), static_cast<double>(g.answered));
  f.hintsPerTest = static_cast<double>(g.hints) / static_cast<double>(g.taken);
  const long long n = g.taken, half = n / 2;
  if (half > 0) {
    f.firstHalf = rateOver(g.points, 0, half);
    f.secondHalf = rateOver(g.points, n - half, n);
  }
  for (std::size_t i = 0; i < g.lastCount; ++i)
    f.last.push_back(std::move(g.last[(g.lastNext + kLastResults - g.lastCount + i) % kLastResults]));
  f.misspelt = g.words.top(kTopWords);
  f.series = std::move(g.points);
  f.rareWordsLeftOut = g.words.leftOut();
  return f;
}

}  // namespace

struct Summariser::State {
  Report report;
  std::unordered_map<std::string, std::array<std::unique_ptr<Group>, 3>> users;
  // The user of the line before: a class's rows come in runs of one pupil's tests.
  std::array<std::unique_ptr<Group>, 3>* current = nullptr;
  const std::string* currentName = nullptr;
  Row scratch;
  std::vector<std::string_view> words;  // the scratch row's words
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
    Row& row = scratch;
    if (!parseRowInto(line, fields, row, &words) || row.user.size() > kLongestName) {
      ++report.skipped;
      return;
    }
    if (current == nullptr || *currentName != row.user) {
      auto it = users.find(row.user);
      if (it == users.end()) {
        if (users.size() == kMaxPupils) {
          ++report.rowsOfPupilsLeftOut;
          return;
        }
        it = users.emplace(row.user, std::array<std::unique_ptr<Group>, 3>{}).first;
      }
      current = &it->second;
      currentName = &it->first;
    }
    auto& slot = (*current)[kindIndex(row.kind)];
    if (!slot) slot = std::make_unique<Group>();
    Group& g = *slot;
    ++g.taken;
    if (row.outcome == Outcome::Finished) ++g.finished;
    g.wrong += row.wrong;
    g.answered += row.answered;
    g.hints += row.hints;
    g.addTest(row);
    for (std::string_view w : words) g.words.add(w, wordsCounted);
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
  std::vector<std::pair<const std::string*, std::array<std::unique_ptr<Group>, 3>*>> byName;
  byName.reserve(s.users.size());
  for (auto& [user, kinds] : s.users) byName.emplace_back(&user, &kinds);
  // Pupils as in the class register: in Polish alphabetical order without regard to case (Łukasz
  // after Lena, not after Zosia), names that differ only in case in the order of their bytes.
  std::vector<std::pair<std::vector<std::uint32_t>, std::size_t>> order;
  order.reserve(byName.size());
  std::string small;
  for (std::size_t i = 0; i < byName.size(); ++i) {
    smallLetters(*byName[i].first, small);
    order.emplace_back(dictionaryKey(small), i);
  }
  std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : *byName[a.second].first < *byName[b.second].first;
  });
  std::vector<std::pair<const std::string*, std::array<std::unique_ptr<Group>, 3>*>> sorted;
  sorted.reserve(byName.size());
  for (const auto& [key, i] : order) sorted.push_back(byName[i]);
  byName = std::move(sorted);
  for (auto& [user, kinds] : byName)
    for (std::size_t k = 0; k < kinds->size(); ++k)
      if ((*kinds)[k]) {
        s.report.groups.push_back(figuresOf(*user, k, *(*kinds)[k]));
        s.report.rareWordsLeftOut = s.report.rareWordsLeftOut || s.report.groups.back().rareWordsLeftOut;
      }
  s.current = nullptr;
  s.users.clear();
  return std::move(s.report);
}

Report summarise(std::string_view journal) {
  Summariser s;
  s.feed(journal);
  return s.finish();
}

}  // namespace lk::report
