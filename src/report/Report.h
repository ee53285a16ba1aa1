// The progress report made from the results journal: for every user and test kind, how many tests
// were taken and finished, the wrong letters per 100 gaps and the hints per test, how the first half
// of the tests compares with the second, the last ten results and the words most often misspelt.
//
// One summary, computed in one pass over the journal with memory bounded whatever the journal holds,
// and four writers over it: text for a terminal, CSV tables, an HTML page and a workbook. Each writer
// escapes for its own medium.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/Row.h"

namespace lk::report {

using journal::Row;

inline constexpr std::size_t kLastResults = 10;
inline constexpr std::size_t kTopWords = 15;

// The bounds that keep the report's memory fixed. A class folder holds a few dozen pupils who miss a
// few hundred words each; a journal beyond these is counted as far as they reach and says so.
inline constexpr std::size_t kMaxPupils = 200;          // distinct login names; later ones are left out
inline constexpr std::size_t kWordsPerGroup = 2000;     // distinct words counted per pupil and kind
inline constexpr std::size_t kWordBudget = 20000;       // distinct words counted in all
inline constexpr std::size_t kWordFloor = 16;           // per pupil and kind, whatever the budget
inline constexpr std::size_t kPointsPerGroup = 128;     // points of the chart (tests merged beyond)
inline constexpr std::size_t kLongestLine = 64 * 1024;  // a longer line is no row

struct Misspelling {
  std::string word;  // as it stood in the text: of its forms the one met most often, the first on a tie
  long long count = 0;
  bool operator==(const Misspelling&) const = default;
};

// One point of a pupil's chart: one test, or beyond kPointsPerGroup tests of a kind a run of
// neighbouring tests summed.
struct Point {
  std::int64_t when = 0;                  // local time of the last test of the run, seconds since 1970 as written
  long long firstTest = 0, lastTest = 0;  // the test numbers of the first and the last test of the run
  long long tests = 0, wrong = 0, answered = 0, hints = 0;
  bool operator==(const Point&) const = default;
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
  std::vector<Misspelling> misspelt;  // up to fifteen, most often first, then in Polish alphabetical order
  std::vector<Point> series;          // in file order
  bool rareWordsLeftOut = false;      // the word count reached its bound: the counts are upper bounds
};

// What the review feature knows of a pupil, for the page's optional section: filled by the review
// summary where there is one, empty otherwise.
struct ReviewItems {
  long long due = 0;
  long long learnt = 0;
  std::vector<std::string> dueWords;  // as they stand in the text
};

struct Report {
  std::vector<Figures> groups;                // by user, then by kind in the order u/ó, ch/h, rz/ż
  long long skipped = 0;                      // lines that are no row (damaged by hand, cut short)
  long long rowsOfPupilsLeftOut = 0;          // rows of users beyond the first kMaxPupils
  bool rareWordsLeftOut = false;              // some group's word count reached its bound
  std::map<std::string, ReviewItems> review;  // by user; empty without the review feature
};

// The summary built line by line from the journal's bytes, given in pieces of any size.
class Summariser {
 public:
  Summariser();
  ~Summariser();
  Summariser(const Summariser&) = delete;
  Summariser& operator=(const Summariser&) = delete;
  void feed(std::string_view bytes);
  Report finish();

 private:
  struct State;
  State* state_;
};

// The report of a journal's bytes.
Report summarise(std::string_view journal);

// A text from the journal made safe for a terminal or a document: control characters (C0, DEL, C1),
// the bidirectional overrides and isolates and bytes that are no UTF-8 are shown as \x1b, \u202e;
// a backslash is doubled so that nothing shown can be mistaken for them.
std::string visible(std::string_view text);

void writeText(const Report& report, std::string_view source, std::ostream& out);

enum class Table { Summary, Results, Words };
// One table as CSV (CR LF, a header row, the same number of fields in every row). `forTerminal`
// shows control characters visibly (the table is read on a screen, not by a program).
void writeCsv(const Report& report, Table table, std::ostream& out, bool forTerminal = false);

// A page of the class: one self-contained HTML file, no script, for a browser or A4 paper.
void writeHtml(const Report& report, std::string_view source, std::ostream& out);

// A workbook with the sheets "Podsumowanie", "Wyniki" and "Wyrazy". An empty string when written,
// else what went wrong.
std::string writeXlsx(const Report& report, const std::string& path);

// `leksotron --wyniki [--csv[=wyniki|=wyrazy] | --html [-o PLIK] | --xlsx PLIK] [FOLDER]`; `args`
// are the arguments after --wyniki. The journal of FOLDER (the current one by default) to `out`,
// problems to `err`; `outIsTerminal` when `out` is one. Returns the exit code: 0, also when there is
// no journal yet; 1 when the journal cannot be read or the output written; 2 for arguments it does
// not know.
int printReport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool outIsTerminal = false);

// The usage of --wyniki, one line each, for the program's --help.
std::string_view usageText();

// The Polish form of a noun after a count: one, two to four (not 12..14), or many.
std::string_view pluralForm(long long n, std::string_view one, std::string_view few, std::string_view many);

}  // namespace lk::report
