// The review log's part of `leksotron --wyniki`: read from the folder and printed after the results.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "review/Summary.h"

namespace lk::report {

// Prints the summary of the folder's POWTORKA.CSV for today's local date, read in pieces; nothing
// when the folder has no review log. A log that cannot be read is said so in one line.
void printReviewPart(const std::string& dir, std::ostream& out);

// The summary as the text report prints it.
void writeSummary(const review::ReviewSummary& summary, std::ostream& out);

// The same summary as data, for the report's page and workbook: nothing when the folder has no review
// log; a log that cannot be read is said so in one line to `problems`.
std::optional<review::ReviewSummary> readReviewSummary(const std::string& dir, std::ostream& problems);

}  // namespace lk::report
