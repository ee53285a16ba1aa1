// The progress report made from the results journal: for every user and test kind, how many tests
// were taken and finished, the wrong letters per 100 gaps and the hints per test, how the first half
// of the tests compares with the second, the last ten results and the words most often misspelt.
// In Polish as text, or as CSV for a spreadsheet.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/Row.h"

namespace lk::report {

using journal::Row;

inline constexpr std::size_t kLastResults = 10;
inline constexpr std::size_t kTopWords = 15;

struct Misspelling {
  std::string word;  // in small letters
  long long count = 0;
  bool operator==(const Misspelling&) const = default;
};

struct Figures {
  std::string user;
  std::string kind;
  long long taken = 0;
  long long finished = 0;
  std::optional<double> wrongPer100;  // per 100 gaps answered; nothing when none was
  double hintsPerTest = 0;
  // The same rate over the first and over the last half of the tests (the middle one of an odd count
  // left out); nothing when there are fewer than two tests or a half answered no gap.
  std::optional<double> firstHalf;
  std::optional<double> secondHalf;
  std::vector<Row> last;              // up to ten, oldest first
  std::vector<Misspelling> misspelt;  // up to fifteen, most often first
};

struct Report {
  std::vector<Figures> groups;  // by user, then by kind in the order u/ó, ch/h, rz/ż
  long long skipped = 0;        // lines that are no row (damaged by hand, cut short)
};

// The report of a journal's bytes.
Report summarise(std::string_view journal);

void writeText(const Report& report, std::string_view source, std::ostream& out);
void writeCsv(const Report& report, std::ostream& out);

// `leksotron --wyniki [--csv] [FOLDER]`; `args` are the arguments after --wyniki. The journal of
// FOLDER (the current one by default) to `out`, problems to `err`. Returns the exit code: 0, also when
// there is no journal yet; 1 when the journal cannot be read; 2 for arguments it does not know.
int printReport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The Polish form of a noun after a count: one, two to four (not 12..14), or many.
std::string_view pluralForm(long long n, std::string_view one, std::string_view few, std::string_view many);

}  // namespace lk::report
