// The review log summed up per pupil for the progress report: items due today, items learnt (an
// interval of at least 21 days) and the words most often missed that are not learnt yet. One pass
// over the log in pieces of any size, in memory bounded by the number of items it keeps.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "review/Log.h"

namespace lk::review {

inline constexpr long long kLearntInterval = 21;
inline constexpr std::size_t kSummaryWords = 5;

struct MissedWord {
  std::string word;
  long long misses = 0;
  bool operator==(const MissedWord&) const = default;
};

struct PupilSummary {
  std::string user;
  long long items = 0;
  long long dueToday = 0;
  long long learnt = 0;
  std::vector<MissedWord> missed;  // not learnt, most often missed first, at most kSummaryWords
  bool operator==(const PupilSummary&) const = default;
};

struct ReviewSummary {
  std::vector<PupilSummary> pupils;  // in the order their first row came
  long long damaged = 0;             // lines that are no row
  long long leftOut = 0;             // rows of items beyond the budget
};

class SummaryBuilder {
 public:
  explicit SummaryBuilder(std::size_t maxItems = 100000);
  // The next bytes of the log; a line may be split between two calls.
  void feed(std::string_view bytes);
  ReviewSummary finish(long long today);

 private:
  struct Entry {
    std::size_t pupil = 0;
    std::size_t order = 0;
    std::string word;
    Card card;
    long long misses = 0;
  };
  void line(std::string_view text);

  std::size_t max_items_;
  std::string partial_;
  bool overlong_ = false;
  std::vector<std::string> fields_;
  std::string key_;
  std::unordered_map<std::string, std::size_t> pupil_of_;
  std::vector<std::string> pupils_;
  std::unordered_map<std::string, Entry> entries_;
  long long damaged_ = 0;
  long long left_out_ = 0;
};

}  // namespace lk::review
