// The pieces of the test screen: the kind box, the number entry, the text with its gaps, the
// answering, the solution and the result. They share one TestState, which lives in runTest's frame
// for the whole visit: the F1 and F2 handlers hold on to it, and the clean restart that ends every
// path unwinds it.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "collection/Kinds.h"
#include "furniture/Furniture.h"
#include "platform/Pc.h"
#include "spelling/TestJournal.h"

namespace lk {

struct TestState {
  char kind = 0;
  LetterSets letters;
  long long testCount = 0;
  long long entered = 0;     // the number typed by the user
  long long lastRecord = 0;  // the number of the last record read by the search
  std::vector<Gap> gaps;
  std::size_t current = 0;   // the gap being answered, from 1; 0 before the first
  long long wrong = 0;       // letters typed that were not the answer
  long long hints = 0;       // F1 presses handled while answering
  std::size_t answered = 0;  // gaps answered, right or wrong
  // A review of the pupil's own mistakes rather than a test of the collection: no results row; each
  // gap answered is told to `onAnswered` (its index from 0, and whether the letter was right).
  bool review = false;
  std::function<void(std::size_t gap, bool right)> onAnswered;
  TestJournal journal;  // last: when the test screen is left, it reads the fields above
};

// The line of keys of the test screen, row 25 from column 4, always written without a line end.
std::string_view testStatusLine();

// The kind box over the main screen; leaves 7 on 9 current.
void drawKindBox(Screen& s, std::string_view title);
// The three kinds with the selected one (1..3) highlighted. Its callers sound the select click first.
void drawKindItems(Screen& s, const Items& items, int selection);

[[noreturn]] void runTest(Pc& pc, char kindCode);
// The fourth item of the kind box: the words the pupil missed that are due, in their rows of text.
[[noreturn]] void runReview(Pc& pc);

// The letters of a word in the Mazovia code page: A..Z, a..z and the accented letters from 128 to 167.
bool isWordLetter(std::uint8_t c);

// Called with TEST.TXT open as file 9 and read up to the start marker of the test. Shows the text with
// its gaps and returns the key that ended the display: ENTER or SPACE.
Key layOutTest(Pc& pc, TestState& t);
// The wait before the answering: the error beep at once and after each key without a meaning here
// (one for a whole paste), ESC to the main menu. Returns ENTER, or SPACE too where `spaceToo`.
Key waitToAnswer(Pc& pc, bool spaceToo);
// The wait of a screen that only ESC leaves: every other key gets the error beep (a paste, one).
[[noreturn]] void leaveOnEsc(Pc& pc);
[[noreturn]] void answerGaps(Pc& pc, TestState& t);
// F1 while answering: shows the current gap's letter for a second; the key wait goes on.
void showHint(Pc& pc, TestState& t);
// F2 while answering: every answer in white; only ESC leaves.
[[noreturn]] void showSolution(Pc& pc, const TestState& t);

[[noreturn]] void showResult(Pc& pc, const TestState& t);
// The word forms after the counts, each starting with a blank.
std::string_view wrongWord(long long wrongLetters);
std::string_view hintWord(long long hints);
void playRewardTune(Pc& pc);

}  // namespace lk
