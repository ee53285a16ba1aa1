// The review items of one pupil, made by replaying the review log row by row: every word the pupil
// missed, in its kind, with the row of text it last stood in and its schedule.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "review/Log.h"

namespace lk::review {

struct Item {
  std::string kind;  // as the log writes it
  std::string word;
  std::string line;
  Card card;
  long long misses = 0;   // Again ratings, in tests and reviews
  std::size_t order = 0;  // when it was first seen, to keep ties in the order of the log
};

// The most rows a review test shows.
inline constexpr std::size_t kMaxReviewRows = 18;

class Replay {
 public:
  // Only the rows of this login name count; at most `maxItems` items are kept (a log crafted with a
  // million words for one name cannot fill the memory), the rest counted.
  explicit Replay(std::string user, std::size_t maxItems = 20000);
  // A line of the log without its line end.
  void feed(std::string_view line);
  void feed(const LogRow& row);
  void feed(const LogView& row);

  // The items due on that day, most overdue first, at most `limit`.
  std::vector<Item> due(long long today, std::size_t limit = kMaxReviewRows) const;
  // The first day after `today` on which an item falls due.
  std::optional<long long> nextDue(long long today) const;
  std::size_t size() const { return items_.size(); }
  long long damaged() const { return damaged_; }
  long long leftOut() const { return left_out_; }

 private:
  std::string user_;
  std::size_t max_items_;
  std::unordered_map<std::string, Item> items_;  // by kind and word
  std::vector<std::string> fields_;
  std::string key_;
  long long damaged_ = 0;
  long long left_out_ = 0;
};

// The key of an item: its kind and its word.
void itemKey(std::string& key, std::string_view kind, std::string_view word);

}  // namespace lk::review
