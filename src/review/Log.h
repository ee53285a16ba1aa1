// The review log, POWTORKA.CSV beside the data files: one row per event, an item missed in a test or
// an item answered in a review. UTF-8, one row a line (CR LF), a header row of column names first.
// Rows are only ever added; the state of every item is what replaying them gives.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "review/Schedule.h"

namespace lk::review {

inline constexpr std::string_view kLogName = "POWTORKA.CSV";
// The log's name in any letter case (a folder copied from a system that ignores case).
bool isLogName(std::string_view name);

enum class Event { Missed, Reviewed };

struct LogRow {
  std::string time;  // local time with its offset, as the results journal writes it
  std::string user;  // the login name the results journal records
  Event event = Event::Missed;
  std::string kind;  // "u/ó", "ch/h" or "rz/ż"
  std::string word;  // spelt right, as it stands in the text
  std::string line;  // the row of text it stood in, without quotes
  Rating rating = Rating::Again;
  bool operator==(const LogRow&) const = default;
};

inline constexpr int kLogColumns = 7;
// What a row of this program can hold; longer fields were not written by it.
inline constexpr std::size_t kMaxWordBytes = 160;
inline constexpr std::size_t kMaxLineBytes = 400;

std::string_view eventText(Event event);     // "test", "powtórka"
std::string_view ratingText(Rating rating);  // "źle", "trudno", "dobrze", "łatwo"

// The header row and a row, each with its CR LF.
std::string_view logHeader();
std::string formatLogRow(const LogRow& row);
bool isLogHeader(std::string_view line);

// A row as read, its texts pointing into the fields it was split into.
struct LogView {
  std::string_view time, user, kind, word, line;
  Event event = Event::Missed;
  Rating rating = Rating::Again;
};

// A line of the file (without its line end) read back; nothing when it is not a row as this program
// writes it. `fields` is reused from line to line; a view lasts until the next call with them.
std::optional<LogRow> parseLogRow(std::string_view line, std::vector<std::string>& fields);
std::optional<LogView> viewLogRow(std::string_view line, std::vector<std::string>& fields);

// A text field as it goes into a file that a spreadsheet may open: one beginning with = + - @, TAB or
// CR would be taken for a formula, so it gets a leading apostrophe (and so does one that begins with
// apostrophes before such a character, so that reading back is exact): the journal's rule (csv::).
std::string guardField(std::string_view field);
std::string unguardField(std::string_view field);

// The calendar day (days since 1970-01-01) of a local date and time as the journal writes it, which
// carries its own date; of a moment and the local offset at it.
long long dayOfIsoTime(std::string_view isoTime);
long long localDay(long long unixSeconds, int utcOffsetSeconds);
// A day as the pupil reads a date: 05.01.2027.
std::string dateText(long long day);

}  // namespace lk::review
