#include "spelling/TestJournal.h"

#include <algorithm>
#include <cmath>

#include "spelling/TestScreen.h"

namespace lk {

// The Polish letters are among the accented ones; 155 and 157 there are currency signs.
bool isWordLetter(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 128 && c <= 167 && c != 155 && c != 157);
}

TestJournal::~TestJournal() {
  if (pc_ != nullptr && !ended_) write(journal::Outcome::Abandoned);
}

void TestJournal::addLine(int lineIndex, const LetterSets& letters, std::string_view text) {
  if (lineIndex == 0) {
    words_.clear();
    word_lines_.clear();
    gap_word_.clear();
  }
  // Every letter a kind hides is a letter of a word, and a two-letter gap never spans two words, so
  // the gaps of the words, in order, are the gaps of the line.
  for (std::size_t i = 0; i < text.size();) {
    if (!isWordLetter(static_cast<std::uint8_t>(text[i]))) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && isWordLetter(static_cast<std::uint8_t>(text[end]))) ++end;
    const std::string_view word = text.substr(i, end - i);
    const std::size_t gaps = buildGapLine(letters, word, kFirstTextRow).gaps.size();
    if (gaps > 0) {
      words_.emplace_back(word);
      word_lines_.emplace_back(text);
      gap_word_.insert(gap_word_.end(), gaps, words_.size() - 1);
    }
    i = end;
  }
}

void TestJournal::begin(Pc& pc, const TestState& t) {
  pc_ = &pc;
  test_ = &t;
  started_ = pc.now();
  ended_ = false;
  missed_.clear();
}

void TestJournal::wrongAt(std::size_t gap) {
  if (gap >= gap_word_.size()) return;
  const std::size_t word = gap_word_[gap];
  if (std::find(missed_.begin(), missed_.end(), word) == missed_.end()) missed_.push_back(word);
}

void TestJournal::end(journal::Outcome outcome) {
  if (pc_ == nullptr || ended_) return;
  write(outcome);
}

void TestJournal::write(journal::Outcome outcome) noexcept {
  ended_ = true;
  try {
    const TestState& t = *test_;
    journal::Row row;
    row.kind = kindName(t.kind);
    row.test = t.entered;
    row.gaps = static_cast<long long>(t.gaps.size());
    row.answered = static_cast<long long>(t.answered);
    row.wrong = t.wrong;
    row.hints = t.hints;
    row.outcome = outcome;
    row.seconds = std::llround(static_cast<double>(pc_->now() - started_) / 1e9);
    for (std::size_t w : missed_) row.words.push_back(toUtf8(words_[w]));
    const std::string kind(row.kind);
    pc_->journal().add(std::move(row));
    // Every word missed becomes an item of the pupil's review, one row each.
    for (std::size_t w : missed_) {
      review::LogRow miss;
      miss.event = review::Event::Missed;
      miss.kind = kind;
      miss.word = toUtf8(words_[w]);
      miss.line = toUtf8(word_lines_[w]);
      miss.rating = review::Rating::Again;
      pc_->reviewLog().add(std::move(miss));
    }
  } catch (...) {
    // Out of memory while the row was made: the test goes on without its row.
  }
}

}  // namespace lk
