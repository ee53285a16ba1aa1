#include "journal/Row.h"

#include <array>
#include <charconv>
#include <cstdio>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "journal/Csv.h"

namespace lk::journal {

bool isJournalName(std::string_view name) {
  if (name.size() != kFileName.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char x = name[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (x != kFileName[i]) return false;
  }
  return true;
}

namespace {

constexpr std::array<std::string_view, 3> kKinds = {"u/ó", "ch/h", "rz/ż"};

bool isLeap(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysIn(long long year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

// The digits at s[at, at + n) as a number, or -1.
int digits(std::string_view s, std::size_t at, std::size_t n) {
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// Days since 1970-01-01 as a civil date (the proleptic Gregorian calendar).
void civilFromDays(std::int64_t z, long long& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<long long>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
}

void appendNumber(std::string& out, long long v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

}  // namespace

std::string_view outcomeText(Outcome outcome) {
  switch (outcome) {
    case Outcome::Finished: return "ukończony";
    case Outcome::Solution: return "rozwiązanie";
    case Outcome::Abandoned: break;
  }
  return "przerwany";
}

std::optional<Outcome> outcomeOf(std::string_view text) {
  for (Outcome o : {Outcome::Finished, Outcome::Solution, Outcome::Abandoned})
    if (outcomeText(o) == text) return o;
  return std::nullopt;
}

std::string_view headerLine() {
  return "czas,użytkownik,rodzaj,test,luki,uzupełnione,błędne litery,podpowiedzi,wynik,sekundy,wyrazy z błędami\r\n";
}

bool isHeader(std::string_view line) { return line.starts_with("czas,"); }

std::string formatRow(const Row& row) {
  std::string out;
  out.reserve(96 + row.user.size() + 12 * row.words.size());
  auto text = [&](std::string_view s) {
    csv::appendTextField(out, s);
    out += ',';
  };
  auto number = [&](long long v) {
    appendNumber(out, v);
    out += ',';
  };
  text(row.time);
  text(row.user);
  text(row.kind);
  number(row.test);
  number(row.gaps);
  number(row.answered);
  number(row.wrong);
  number(row.hints);
  text(outcomeText(row.outcome));
  number(row.seconds);
  std::string words;
  for (const std::string& w : row.words) {
    if (!words.empty()) words += ' ';
    words += w;
  }
  csv::appendTextField(out, words);
  out += "\r\n";
  return out;
}

std::optional<Row> parseRow(std::string_view line) {
  std::vector<std::string> fields;
  return parseRow(line, fields);
}

std::optional<Row> parseRow(std::string_view line, std::vector<std::string>& fields) {
  Row r;
  if (!parseRowInto(line, fields, r)) return std::nullopt;
  return r;
}

bool parseRowInto(std::string_view line, std::vector<std::string>& fields, Row& r) {
  RowView v;
  if (!parseRowView(line, fields, v)) return false;
  r.time.assign(v.time);
  r.user.assign(v.user);
  r.kind.assign(kKinds[v.kind]);
  r.figures() = v.figures();
  std::size_t n = 0;
  for (std::size_t i = 0, start = 0; i <= v.words.size(); ++i) {
    if (i < v.words.size() && v.words[i] != ' ') continue;
    if (i > start) {
      if (n == r.words.size()) r.words.emplace_back();
      r.words[n++].assign(v.words.data() + start, i - start);
    }
    start = i + 1;
  }
  r.words.resize(n);
  return true;
}

std::string_view kindText(std::size_t kind) { return kKinds[kind]; }

namespace {

// The fields of a line without quotes, as views: Done; Quoted for a line with a quote anywhere (the
// careful split reads it: its commas may be inside the quotes); NoRow for a line without quotes that
// has not exactly kColumns fields. The commas and quotes are found sixteen bytes at a time: rows are
// some 80 bytes, a dozen bytes a field.
enum class Split { Done, Quoted, NoRow };

// A field, left uninitialised until it is split: clearing eleven views for every row cost more
// than finding its commas.
struct Field {
  const char* data;
  std::size_t size;
  operator std::string_view() const { return {data, size}; }
};

Split splitPlain(std::string_view line, std::array<Field, kColumns>& f) {
  const char* const p = line.data();
  const std::size_t n = line.size();
  std::size_t count = 0, start = 0, i = 0;
  bool tooMany = false;
  auto field = [&](std::size_t comma) {
    if (count == kColumns - 1) {
      tooMany = true;
      return;
    }
    f[count++] = {p + start, comma - start};
    start = comma + 1;
  };
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(','), quote = _mm_set1_epi8('"');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)) != 0) return Split::Quoted;
    for (auto c = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma))); c != 0; c &= c - 1)
      field(i + static_cast<std::size_t>(__builtin_ctz(c)));
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == '"') return Split::Quoted;
    if (p[i] == ',') field(i);
  }
  if (tooMany || count != kColumns - 1) return Split::NoRow;
  f[count] = {p + start, n - start};
  return Split::Done;
}

// A whole number as the journal writes it: digits only, small enough for any count of a test.
bool countOf(std::string_view s, long long& v) {
  if (s.empty() || s.size() > 12) return false;
  v = 0;
  for (char c : s) {
    const auto d = static_cast<unsigned>(c - '0');
    if (d > 9) return false;
    v = v * 10 + d;
  }
  return true;
}

}  // namespace

bool parseRowView(std::string_view line, std::vector<std::string>& strings, RowView& r) {
  // Views into the line where it has no quote (nearly always), else into the unquoted fields.
  std::array<Field, kColumns> f;
  switch (splitPlain(line, f)) {
    case Split::Done: break;
    case Split::NoRow: return false;
    case Split::Quoted:
      if (!csv::splitLine(line, strings) || strings.size() != kColumns) return false;
      for (std::size_t i = 0; i < kColumns; ++i) f[i] = {strings[i].data(), strings[i].size()};
      break;
  }
  if (!isIsoTime(f[0])) return false;
  r.time = f[0];
  r.user = csv::unguarded(f[1]);
  if (r.user.empty()) return false;
  // The kind and the outcome by their first letter, then one comparison: every row has them.
  const std::string_view kind = f[2], outcome = f[8];
  r.kind = kind.starts_with('u') ? 0 : kind.starts_with('c') ? 1 : 2;
  if (kind != kKinds[r.kind]) return false;
  if (!countOf(f[3], r.test) || !countOf(f[4], r.gaps) || !countOf(f[5], r.answered) || !countOf(f[6], r.wrong) ||
      !countOf(f[7], r.hints) || !countOf(f[9], r.seconds))
    return false;
  r.outcome = outcome.starts_with('u')   ? Outcome::Finished
              : outcome.starts_with('r') ? Outcome::Solution
                                         : Outcome::Abandoned;
  if (outcome != outcomeText(r.outcome)) return false;
  // What no test can have given: no gaps, more answers than gaps, more wrong letters than answers,
  // a finished test with gaps left.
  if (r.test < 1 || r.gaps < 1 || r.answered > r.gaps || r.wrong > r.answered) return false;
  if (r.outcome == Outcome::Finished && r.answered != r.gaps) return false;
  r.words = csv::unguarded(f[10]);
  return true;
}

std::string isoTime(std::int64_t unixSeconds, int utcOffsetSeconds) {
  const std::int64_t local = unixSeconds + utcOffsetSeconds;
  std::int64_t days = local / 86400, secs = local % 86400;
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  long long y = 0;
  int m = 0, d = 0;
  civilFromDays(days, y, m, d);
  const int off = utcOffsetSeconds < 0 ? -utcOffsetSeconds : utcOffsetSeconds;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", y, m, d, static_cast<int>(secs / 3600),
                static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60), utcOffsetSeconds < 0 ? '-' : '+',
                off / 3600, off / 60 % 60);
  return buf;
}

bool isIsoTime(std::string_view s) {
  if (s.size() != 20 && s.size() != 25) return false;
  if (s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':') return false;
  const int y = digits(s, 0, 4), mo = digits(s, 5, 2), d = digits(s, 8, 2), h = digits(s, 11, 2), mi = digits(s, 14, 2),
            se = digits(s, 17, 2);
  if (y < 0 || mo < 1 || mo > 12 || d < 1 || d > daysIn(y, mo) || h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 ||
      se > 60)
    return false;
  if (s.size() == 20) return s[19] == 'Z';
  if ((s[19] != '+' && s[19] != '-') || s[22] != ':') return false;
  const int oh = digits(s, 20, 2), om = digits(s, 23, 2);
  return oh >= 0 && oh <= 23 && om >= 0 && om <= 59;
}

}  // namespace lk::journal
