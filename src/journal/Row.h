// One row of the results journal, WYNIKI.CSV: one test taken, written when it ends. The file is
// UTF-8, one row a line (CR LF), with a header row of column names as its first line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lk::journal {

inline constexpr std::string_view kFileName = "WYNIKI.CSV";
// The journal's name as the trainer's files are named: in any letter case (a folder copied from a
// system that ignores case).
bool isJournalName(std::string_view name);

enum class Outcome { Finished, Solution, Abandoned };

// What one test came to, as a row holds it beside its moment, its user, its kind and its words: one
// struct, so that every form of a row (Row, RowView, the report's last results) copies it whole.
struct TestFigures {
  long long test = 0;
  long long gaps = 0;
  long long answered = 0;  // gaps answered before the test ended
  long long wrong = 0;     // wrong letters typed
  long long hints = 0;
  Outcome outcome = Outcome::Abandoned;
  long long seconds = 0;  // from ENTER on the text to the end
  bool operator==(const TestFigures&) const = default;
  TestFigures& figures() { return *this; }
  const TestFigures& figures() const { return *this; }
};

struct Row : TestFigures {
  std::string time;  // when the test ended, local time with its offset from UTC: 2024-05-06T14:03:09+02:00
  std::string user;  // the login name
  std::string kind;  // "u/ó", "ch/h" or "rz/ż"
  std::vector<std::string> words;  // the words with a wrong letter, spelt right, in the order met
  bool operator==(const Row&) const = default;
};

inline constexpr int kColumns = 11;

// The outcome as the journal writes it: "ukończony", "rozwiązanie" (F2), "przerwany".
std::string_view outcomeText(Outcome outcome);
std::optional<Outcome> outcomeOf(std::string_view text);

// The header row and a row, each with its CR LF.
std::string_view headerLine();
std::string formatRow(const Row& row);

// A line of the file (without its line end) read back; nothing when it is not a row as this program
// writes it (a header, a line damaged by hand, a field out of range).
std::optional<Row> parseRow(std::string_view line);
// The same, reusing `fields` from line to line.
std::optional<Row> parseRow(std::string_view line, std::vector<std::string>& fields);
// The same into `row`, whose strings keep their capacity from line to line (a long file read once
// allocates almost nothing); false, and `row` unspecified, when the line is no row.
bool parseRowInto(std::string_view line, std::vector<std::string>& fields, Row& row);

// A row as views into its line, or into `fields` where the line has quotes: valid until the line or
// `fields` change. What a reader of many rows takes, so that a row costs no copy of its texts.
struct RowView : TestFigures {
  std::string_view time, user;
  std::size_t kind = 0;    // 0, 1, 2: "u/ó", "ch/h", "rz/ż"
  std::string_view words;  // the words field as read back: words between blanks, blanks at either end
};
// The kinds as the journal writes them, in the order of RowView::kind.
std::string_view kindText(std::size_t kind);
// Exactly the rows that parseRowInto takes; false, and `row` unspecified, for the others.
bool parseRowView(std::string_view line, std::vector<std::string>& fields, RowView& row);
// Whether a line is the header row (a second one may stand inside a file two trainers started at once).
bool isHeader(std::string_view line);

// A moment as local time in ISO 8601 with the offset: seconds since 1970 UTC, offset east of UTC.
std::string isoTime(std::int64_t unixSeconds, int utcOffsetSeconds);
// Whether a text has exactly that form (a date and time that can exist, an offset of at most 23:59).
bool isIsoTime(std::string_view text);

}  // namespace lk::journal
