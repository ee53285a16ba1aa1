// The review log as a PC service: the screens add a row for every word missed in a test and every
// item answered in a review, and read the items the pupil running the trainer has due. Adding never
// fails as far as the screens can tell; a log that cannot be written or read is the error log's
// business, and an unreadable one has nothing due.
#pragma once

#include <optional>
#include <vector>

#include "review/Items.h"

namespace lk {

struct ReviewPlan {
  long long today = 0;            // the local calendar day, from 1970-01-01
  std::vector<review::Item> due;  // most overdue first, at most 18
  std::optional<long long> next;  // the next day something falls due, when nothing is due today
};

class ReviewLog {
 public:
  virtual ~ReviewLog() = default;
  // The screen fills in the event, the kind, the word, the row and the rating; the log adds the time
  // and the user.
  virtual void add(review::LogRow row) noexcept = 0;
  virtual ReviewPlan plan() noexcept = 0;
};

// No review log (the tools and the fuzz rigs): nothing kept, nothing due.
class NoReviewLog : public ReviewLog {
 public:
  void add(review::LogRow) noexcept override {}
  ReviewPlan plan() noexcept override { return {}; }
};

}  // namespace lk
