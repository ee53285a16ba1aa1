#include "review/Summary.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace lk::review {

namespace {

// Longer than any row a trainer writes: the rest of such a line is passed over, not kept.
constexpr std::size_t kMaxLine = 4 * (kMaxWordBytes + kMaxLineBytes) + 512;

std::string_view withoutCr(std::string_view s) {
  if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
  return s;
}

}  // namespace

SummaryBuilder::SummaryBuilder(std::size_t maxItems) : max_items_(maxItems) {}

void SummaryBuilder::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t nl = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, nl);
    if (!overlong_) {
      if (partial_.size() + piece.size() > kMaxLine) {
        overlong_ = true;
        partial_.clear();
      } else if (nl != std::string_view::npos && partial_.empty()) {
        line(withoutCr(piece));  // the usual case: no copy
      } else {
        partial_ += piece;
      }
    }
    if (nl == std::string_view::npos) return;
    if (overlong_) {
      ++damaged_;
      overlong_ = false;
    } else if (!partial_.empty()) {
      line(withoutCr(partial_));
      partial_.clear();
    }
    bytes.remove_prefix(nl + 1);
  }
}

void SummaryBuilder::line(std::string_view text) {
  if (text.empty() || isLogHeader(text)) return;
  const std::optional<LogView> row = viewLogRow(text, fields_);
  if (!row) {
    ++damaged_;
    return;
  }
  key_.assign(row->user);
  key_ += '\0';
  key_ += row->kind;
  key_ += '\0';
  key_ += row->word;
  auto it = entries_.find(key_);
  if (it == entries_.end()) {
    if (row->event != Event::Missed) return;
    if (entries_.size() >= max_items_) {
      ++left_out_;
      return;
    }
    auto [p, fresh] = pupil_of_.try_emplace(std::string(row->user), pupils_.size());
    if (fresh) pupils_.emplace_back(row->user);
    Entry e;
    e.pupil = p->second;
    e.order = entries_.size();
    e.word = std::string(row->word);
    it = entries_.emplace(key_, std::move(e)).first;
  }
  Entry& e = it->second;
  if (row->rating == Rating::Again) ++e.misses;
  e.card.review(row->rating, dayOfIsoTime(row->time));
}

ReviewSummary SummaryBuilder::finish(long long today) {
  if (overlong_)
    ++damaged_;
  else if (!partial_.empty())
    line(withoutCr(partial_));
  partial_.clear();
  overlong_ = false;

  ReviewSummary s;
  s.damaged = damaged_;
  s.leftOut = left_out_;
  s.pupils.resize(pupils_.size());
  std::vector<std::vector<const Entry*>> open(pupils_.size());
  for (std::size_t i = 0; i < pupils_.size(); ++i) s.pupils[i].user = pupils_[i];
  for (const auto& [key, e] : entries_) {
    PupilSummary& p = s.pupils[e.pupil];
    ++p.items;
    if (e.card.isDue(today)) ++p.dueToday;
    if (e.card.interval() >= kLearntInterval) {
      ++p.learnt;
    } else {
      open[e.pupil].push_back(&e);
    }
  }
  for (std::size_t i = 0; i < open.size(); ++i) {
    auto& v = open[i];
    std::sort(v.begin(), v.end(), [](const Entry* a, const Entry* b) {
      return a->misses != b->misses ? a->misses > b->misses : a->order < b->order;
    });
    for (const Entry* e : v) {
      if (s.pupils[i].missed.size() == kSummaryWords) break;
      // One word missed in two kinds is one word to the teacher.
      auto same = std::find_if(s.pupils[i].missed.begin(), s.pupils[i].missed.end(),
                               [&](const MissedWord& m) { return m.word == e->word; });
      if (same == s.pupils[i].missed.end()) s.pupils[i].missed.push_back({e->word, e->misses});
    }
  }
  return s;
}

}  // namespace lk::review
