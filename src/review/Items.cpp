#include "review/Items.h"

#include <algorithm>

namespace lk::review {

void itemKey(std::string& key, std::string_view kind, std::string_view word) {
  key.assign(kind);
  key += '\0';
  key += word;
}

Replay::Replay(std::string user, std::size_t maxItems) : user_(std::move(user)), max_items_(maxItems) {}

namespace {

// The login name of a line as it stands, when it can be told without reading the row: unquoted and
// unguarded. Other pupils' rows are passed over unread (their damage is not this pupil's).
std::optional<std::string_view> plainUser(std::string_view line) {
  const std::size_t first = line.find(',');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = line.find(',', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::string_view user = line.substr(first + 1, second - first - 1);
  if (user.empty() || user.front() == '"' || user.front() == '\'') return std::nullopt;
  return user;
}

}  // namespace

void Replay::feed(std::string_view line) {
  if (line.empty() || isLogHeader(line)) return;
  if (const auto user = plainUser(line); user && *user != user_) return;
  const std::optional<LogView> row = viewLogRow(line, fields_);
  if (!row) {
    ++damaged_;
    return;
  }
  feed(*row);
}

void Replay::feed(const LogRow& row) {
  feed(LogView{row.time, row.user, row.kind, row.word, row.line, row.event, row.rating});
}

void Replay::feed(const LogView& row) {
  if (row.user != user_) return;
  itemKey(key_, row.kind, row.word);
  auto it = items_.find(key_);
  if (it == items_.end()) {
    // A review of an item never missed is no item of this pupil's mistakes.
    if (row.event != Event::Missed) return;
    if (items_.size() >= max_items_) {
      ++left_out_;
      return;
    }
    Item item;
    item.kind = std::string(row.kind);
    item.word = std::string(row.word);
    item.order = items_.size();
    it = items_.emplace(key_, std::move(item)).first;
  }
  Item& item = it->second;
  if (!row.line.empty() && item.line != row.line) item.line.assign(row.line);
  if (row.rating == Rating::Again) ++item.misses;
  item.card.review(row.rating, dayOfIsoTime(row.time));
}

std::vector<Item> Replay::due(long long today, std::size_t limit) const {
  std::vector<const Item*> due;
  for (const auto& [key, item] : items_)
    if (item.card.isDue(today)) due.push_back(&item);
  std::sort(due.begin(), due.end(), [](const Item* a, const Item* b) {
    if (a->card.dueDay != b->card.dueDay) return a->card.dueDay < b->card.dueDay;
    return a->order < b->order;
  });
  if (due.size() > limit) due.resize(limit);
  std::vector<Item> out;
  out.reserve(due.size());
  for (const Item* i : due) out.push_back(*i);
  return out;
}

std::optional<long long> Replay::nextDue(long long today) const {
  std::optional<long long> next;
  for (const auto& [key, item] : items_)
    if (item.card.memory && item.card.dueDay > today && (!next || item.card.dueDay < *next)) next = item.card.dueDay;
  return next;
}

}  // namespace lk::review
