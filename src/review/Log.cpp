#include "review/Log.h"

#include <array>
#include <cstdio>

#include "journal/Csv.h"
#include "journal/Row.h"

namespace lk::review {

namespace {

constexpr std::array<std::string_view, 3> kKinds = {"u/ó", "ch/h", "rz/ż"};
constexpr std::array<Rating, 4> kRatings = {Rating::Again, Rating::Hard, Rating::Good, Rating::Easy};

// Days since 1970-01-01 of a civil date (the proleptic Gregorian calendar).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

int number(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

}  // namespace

bool isLogName(std::string_view name) {
  if (name.size() != kLogName.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char x = name[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (x != kLogName[i]) return false;
  }
  return true;
}

std::string_view eventText(Event event) { return event == Event::Missed ? "test" : "powtórka"; }

std::string_view ratingText(Rating rating) {
  switch (rating) {
    case Rating::Again: return "źle";
    case Rating::Hard: return "trudno";
    case Rating::Good: return "dobrze";
    case Rating::Easy: break;
  }
  return "łatwo";
}

std::string_view logHeader() { return "czas,użytkownik,zdarzenie,rodzaj,wyraz,wiersz,ocena\r\n"; }

bool isLogHeader(std::string_view line) { return line == logHeader().substr(0, logHeader().size() - 2); }

// The journal's rule, so that both files of the class folder read the same in a spreadsheet.
std::string guardField(std::string_view field) {
  return csv::looksLikeFormula(field) ? "'" + std::string(field) : std::string(field);
}

std::string unguardField(std::string_view field) { return std::string(csv::unguarded(field)); }

std::string formatLogRow(const LogRow& row) {
  std::string out;
  out.reserve(64 + row.user.size() + row.word.size() + row.line.size());
  for (std::string_view text : {std::string_view(row.time), std::string_view(row.user), eventText(row.event),
                                std::string_view(row.kind), std::string_view(row.word), std::string_view(row.line)}) {
    csv::appendField(out, guardField(text));
    out += ',';
  }
  out += ratingText(row.rating);
  out += "\r\n";
  return out;
}

std::optional<LogView> viewLogRow(std::string_view line, std::vector<std::string>& f) {
  if (!csv::splitLine(line, f) || f.size() != kLogColumns) return std::nullopt;
  auto unguarded = [](const std::string& field) { return csv::unguarded(field); };
  LogView r;
  r.time = unguarded(f[0]);
  r.user = unguarded(f[1]);
  const std::string_view event = unguarded(f[2]);
  r.kind = unguarded(f[3]);
  r.word = unguarded(f[4]);
  r.line = unguarded(f[5]);
  if (!journal::isIsoTime(r.time) || r.user.empty() || r.word.empty()) return std::nullopt;
  if (r.word.size() > kMaxWordBytes || r.line.size() > kMaxLineBytes) return std::nullopt;
  // A word is letters; a row of text is one line. Anything else was not written by a trainer.
  for (char c : r.word)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
  if (r.line.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
  bool kindKnown = false;
  for (std::string_view k : kKinds) kindKnown = kindKnown || r.kind == k;
  if (!kindKnown) return std::nullopt;
  if (event == eventText(Event::Missed)) {
    r.event = Event::Missed;
  } else if (event == eventText(Event::Reviewed)) {
    r.event = Event::Reviewed;
  } else {
    return std::nullopt;
  }
  bool ratingKnown = false;
  for (Rating g : kRatings)
    if (f[6] == ratingText(g)) {
      r.rating = g;
      ratingKnown = true;
    }
  // A miss in a test is always Again.
  if (!ratingKnown || (r.event == Event::Missed && r.rating != Rating::Again)) return std::nullopt;
  return r;
}

std::optional<LogRow> parseLogRow(std::string_view line, std::vector<std::string>& f) {
  const std::optional<LogView> v = viewLogRow(line, f);
  if (!v) return std::nullopt;
  return LogRow{std::string(v->time), std::string(v->user), v->event, std::string(v->kind),
                std::string(v->word), std::string(v->line), v->rating};
}

long long dayOfIsoTime(std::string_view t) {
  return daysFromCivil(number(t.substr(0, 4)), static_cast<unsigned>(number(t.substr(5, 2))),
                       static_cast<unsigned>(number(t.substr(8, 2))));
}

long long localDay(long long unixSeconds, int utcOffsetSeconds) {
  const long long local = unixSeconds + utcOffsetSeconds;
  return local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
}

std::string dateText(long long day) {
  // Back from days to a civil date.
  long long z = day + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const long long y = static_cast<long long>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02u.%02u.%04lld", d, m, y);
  return buf;
}

}  // namespace lk::review
