// The review of the pupil's own mistakes, reached by the fourth item of the kind box: the due words in
// the rows of text they stood in, answered as a test is answered, one review row per word answered.
#include "frame/Screens.h"
#include "furniture/Restart.h"
#include "review/Log.h"
#include "spelling/TestScreen.h"

namespace lk {

namespace {

// One row of the review: an item, and which gaps of the review are its word's.
struct ReviewRow {
  const review::Item* item = nullptr;
  std::size_t firstGap = 0;
  std::size_t gaps = 0;
  long long hintsBefore = 0;  // hints given before its first gap
  bool wrong = false;
};

// Where the word stands in its row: the first place where it stands whole, not inside a longer word.
std::size_t findWord(std::string_view line, std::string_view word) {
  for (std::size_t at = line.find(word); at != std::string_view::npos; at = line.find(word, at + 1)) {
    const bool startsWord = at == 0 || !isWordLetter(byteAt(line, at - 1));
    const bool endsWord = at + word.size() == line.size() || !isWordLetter(byteAt(line, at + word.size()));
    if (startsWord && endsWord) return at;
  }
  return std::string_view::npos;
}

// The row as shown: the text as it is, with the gaps of the item's kind in its word only. Nothing
// when the word has no gap in its kind or the row cannot be shown whole.
std::optional<GapLine> reviewLine(const review::Item& item, int row) {
  const char kindCode = kindOfName(item.kind);
  const Converted word = fromUtf8(item.word), line = fromUtf8(item.line);
  if (kindCode == 0 || word.unmapped || word.text.empty()) return std::nullopt;
  Text text = line.unmapped ? word.text : line.text;
  std::size_t at = findWord(text, word.text);
  if (at == std::string_view::npos) {
    // The row no longer holds the word as it stands: the word alone.
    text = word.text;
    at = 0;
  }
  GapLine g = buildGapLine(kindCode, word.text, row);
  if (g.gaps.empty()) return std::nullopt;
  const Text before = text.substr(0, at);
  for (Gap& gap : g.gaps) gap.column += static_cast<int>(before.size());
  g.display = before + g.display + text.substr(at + word.text.size());
  if (g.gaps.back().column >= kTextColumn + static_cast<int>(limits::kDisplayWidth)) return std::nullopt;
  if (g.display.size() > limits::kDisplayWidth) g.display.resize(limits::kDisplayWidth);
  return g;
}

// Nothing is due: a message box, with the day of the next item when one waits, then the main menu.
[[noreturn]] void sayNothingDue(Pc& pc, const std::optional<long long>& next) {
  Screen& s = pc.screen;
  errorBeep(pc);
  drawMessageBox(s, 10, 25);
  s.showCursor(false);
  if (next) {
    s.setCursor(11, 28);
    s.writeLine("Nie masz nic do powtórki."_mz);
    const Text line = fromUtf8("Następna: " + review::dateText(*next)).text;
    s.setCursor(13, 26 + (30 - static_cast<int>(line.size())) / 2);  // centred in the box
    s.writeLine(line);
  } else {
    s.setCursor(12, 28);
    s.writeLine("Nie masz nic do powtórki."_mz);
  }
  pc.delay(3);
  enterMainMenu(pc);
}

// The test's line of keys without "Zmiana testu - SPACE": a review has no other test to change to, and
// SPACE does nothing in it. ENTER and ESC stay where a test has them.
std::string_view reviewStatusLine() {
  return "                              rozpoczęcie testu ENTER     ESC - Menu    "_mz;
}

}  // namespace

void runReview(Pc& pc) {
  Screen& s = pc.screen;
  const ReviewPlan plan = pc.reviewLog().plan();
  if (plan.due.empty()) sayNothingDue(pc, plan.next);

  TestState t;
  t.review = true;
  setColours(s, colour::kWorkArea);
  s.clearScreen();
  drawWindowFrame(s, 2, 19, "Powtórka"_mz);
  pc.setErrorHandler(fileErrorHandler);
  setColours(s, colour::kItem);
  s.setCursor(25, 4);
  s.writeText(reviewStatusLine());

  std::vector<ReviewRow> rows;
  for (const review::Item& item : plan.due) {
    const int row = kFirstTextRow + static_cast<int>(rows.size());
    std::optional<GapLine> g = reviewLine(item, row);
    if (!g) continue;
    rows.push_back({&item, t.gaps.size(), g->gaps.size(), 0, false});
    t.gaps.insert(t.gaps.end(), g->gaps.begin(), g->gaps.end());
    s.setCursor(row, kTextColumn);
    s.showCursor(false);
    setColours(s, colour::kItem);
    s.writeLine(g->display);
  }
  if (rows.empty()) sayNothingDue(pc, std::nullopt);

  // Each word is rated when its last gap is answered: wrong anywhere is Again, right after a hint
  // Hard, right on its own Good.
  std::size_t current = 0;
  t.onAnswered = [&](std::size_t gap, bool right) {
    while (current < rows.size() && gap >= rows[current].firstGap + rows[current].gaps) ++current;
    if (current == rows.size()) return;
    ReviewRow& r = rows[current];
    if (!right) r.wrong = true;
    if (gap + 1 != r.firstGap + r.gaps) return;
    review::LogRow answered;
    answered.event = review::Event::Reviewed;
    answered.kind = r.item->kind;
    answered.word = r.item->word;
    answered.line = r.item->line;
    answered.rating = r.wrong                   ? review::Rating::Again
                      : t.hints > r.hintsBefore ? review::Rating::Hard
                                                : review::Rating::Good;
    pc.reviewLog().add(std::move(answered));
    if (current + 1 < rows.size()) rows[current + 1].hintsBefore = t.hints;
  };

  pc.keyboard.setKeyTrap(2, [&pc, &t] { showSolution(pc, t); });
  waitToAnswer(pc, false);
  answerGaps(pc, t);
}

}  // namespace lk
