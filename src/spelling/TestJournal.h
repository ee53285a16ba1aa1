// What the results journal learns of one test: the words of its gaps as the text is laid out, the
// wrong letters as they are typed, and how the test ended. A test begun (ENTER on the text) and left
// without a recorded end, by ESC, by the end of the program or by anything else that unwinds the test
// screen, is written as abandoned when this object goes.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "collection/Kinds.h"
#include "journal/Row.h"
#include "platform/Pc.h"

namespace lk {

struct TestState;

class TestJournal {
 public:
  TestJournal() = default;
  TestJournal(const TestJournal&) = delete;
  TestJournal& operator=(const TestJournal&) = delete;
  ~TestJournal();

  // One text line of the test as laid out (without the quotes), line 0 starting a new text.
  void addLine(int lineIndex, const LetterSets& letters, std::string_view text);
  // Answering begins; `t` is the state that holds this journal and outlives it.
  void begin(Pc& pc, const TestState& t);
  // A wrong letter typed at the gap of that index (from 0).
  void wrongAt(std::size_t gap);
  // The first end recorded counts; one before begin is none.
  void end(journal::Outcome outcome);

 private:
  void write(journal::Outcome outcome) noexcept;

  Pc* pc_ = nullptr;
  const TestState* test_ = nullptr;
  Nanos started_ = 0;
  bool ended_ = false;
  std::vector<Text> words_;            // the words of the text that hold a gap, in Mazovia
  std::vector<Text> word_lines_;       // for each word, the row of text it stands in
  std::vector<std::size_t> gap_word_;  // for each gap, its word
  std::vector<std::size_t> missed_;    // words with a wrong letter, in the order typed
};

}  // namespace lk
