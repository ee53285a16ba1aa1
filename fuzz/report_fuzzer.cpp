// The results journal's row reader and the report's summary on arbitrary bytes: every line read by
// the row reader beside a reading of our own written out here (every line through the careful CSV
// split, the checks of the columns done again), the summary the same whatever pieces the bytes come
// in, and nothing in the text report, or in a CSV table shown on a terminal, that a terminal would
// act on (C0 but for line ends, DEL, C1, the bidirectional overrides and isolates, malformed UTF-8).
//
// Input: the journal's bytes, then one byte b: the summary is also fed in pieces of 1 + b bytes.
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzRig.h"
#include "journal/Csv.h"
#include "journal/Row.h"
#include "platform/Text.h"
#include "report/Report.h"

namespace lk::fuzz {
namespace {

using journal::Outcome;
using journal::Row;

// A row as the journal's columns define it, read the slow way.
std::optional<Row> referenceRow(std::string_view line) {
  std::vector<std::string> f;
  if (!csv::splitLine(line, f) || f.size() != 11) return std::nullopt;
  auto number = [](const std::string& s, long long& v) {
    if (s.empty() || s.size() > 12) return false;
    v = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    return true;
  };
  Row r;
  if (!journal::isIsoTime(f[0])) return std::nullopt;
  r.time = f[0];
  r.user = std::string(csv::unguarded(f[1]));
  if (r.user.empty()) return std::nullopt;
  if (f[2] != "u/ó" && f[2] != "ch/h" && f[2] != "rz/ż") return std::nullopt;
  r.kind = f[2];
  if (!number(f[3], r.test) || !number(f[4], r.gaps) || !number(f[5], r.answered) || !number(f[6], r.wrong) ||
      !number(f[7], r.hints) || !number(f[9], r.seconds))
    return std::nullopt;
  if (f[8] == "ukończony")
    r.outcome = Outcome::Finished;
  else if (f[8] == "rozwiązanie")
    r.outcome = Outcome::Solution;
  else if (f[8] == "przerwany")
    r.outcome = Outcome::Abandoned;
  else
    return std::nullopt;
  if (r.test < 1 || r.gaps < 1 || r.answered > r.gaps || r.wrong > r.answered) return std::nullopt;
  if (r.outcome == Outcome::Finished && r.answered != r.gaps) return std::nullopt;
  std::string_view words = csv::unguarded(f[10]);
  while (!words.empty()) {
    const std::size_t blank = words.find(' ');
    const std::string_view w = words.substr(0, blank);
    if (!w.empty()) r.words.emplace_back(w);
    if (blank == std::string_view::npos) break;
    words.remove_prefix(blank + 1);
  }
  return r;
}

// Nothing a terminal acts on; `lineEnds` are the control characters the output may hold.
void checkShowable(const std::string& out, std::string_view lineEnds, const char* what) {
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t at = i;
    const char32_t c = cp::decodeUtf8(out, i);
    LK_FUZZ_CHECK(c != U'\uFFFD' || out.compare(at, 3, "\xEF\xBF\xBD") == 0, "%s: a malformed byte at %zu", what, at);
    const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
    LK_FUZZ_CHECK(!control || (c < 0x80 && lineEnds.find(static_cast<char>(c)) != std::string_view::npos),
                  "%s: control character %#x at %zu", what, static_cast<unsigned>(c), at);
    LK_FUZZ_CHECK(!(c >= 0x202A && c <= 0x202E) && !(c >= 0x2066 && c <= 0x2069), "%s: bidirectional %#x at %zu", what,
                  static_cast<unsigned>(c), at);
  }
}

std::string everything(const report::Report& r) {
  std::ostringstream out;
  report::writeText(r, "WYNIKI.CSV", out);
  for (report::Table t : {report::Table::Summary, report::Table::Results, report::Table::Words})
    report::writeCsv(r, t, out, true);
  out << r.skipped << ' ' << r.rowsOfPupilsLeftOut << ' ' << r.rareWordsLeftOut;
  return out.str();
}

}  // namespace
}  // namespace lk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lk;
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size - 1);
  const std::size_t piece = 1 + data[size - 1];

  for (std::string_view rest = bytes; !rest.empty();) {
    const std::size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::optional<journal::Row> got = journal::parseRow(line), want = fuzz::referenceRow(line);
    LK_FUZZ_CHECK(got.has_value() == want.has_value(), "the row reader %s a line that the slow reading %s",
                  got ? "took" : "refused", want ? "takes" : "refuses");
    LK_FUZZ_CHECK(got == want, "the row reader read a line otherwise than the slow reading");
  }

  const report::Report whole = report::summarise(bytes);
  report::Summariser pieces;
  for (std::size_t at = 0; at < bytes.size(); at += piece) pieces.feed(bytes.substr(at, piece));
  const std::string a = fuzz::everything(whole), b = fuzz::everything(pieces.finish());
  LK_FUZZ_CHECK(a == b, "pieces of %zu bytes gave another report", piece);

  std::ostringstream text;
  report::writeText(whole, "WYNIKI.CSV", text);
  fuzz::checkShowable(text.str(), "\n", "the text report");
  for (report::Table t : {report::Table::Summary, report::Table::Results, report::Table::Words}) {
    std::ostringstream csv;
    report::writeCsv(whole, t, csv, true);
    fuzz::checkShowable(csv.str(), "\r\n", "a CSV table on a terminal");
  }
  return 0;
}
