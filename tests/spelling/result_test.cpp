// The result box: the Polish forms of the counts, where they stand, and the tune for a faultless test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/testkit/Scenario.h"
#include "spelling/TestScreen.h"
#include "support/Cases.h"
#include "support/ScreenPicture.h"

namespace lk {
namespace {

using testcases::PrintTo;

// The Polish forms after the counts, in the result box. Only 12, 13 and 14 leave the two-to-four
// form; 22 and 112 keep it.
struct ResultCase {
  long long wrong;
  long long hints;
  std::string line;  // row 12 inside the box, from column 24 (its leading blanks place it)
  std::string hint;  // row 13 the same way; empty: no hint line
};

void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.wrong << " wrong, " << c.hints << " hints"; }

std::string caseNameOf(const ::testing::TestParamInfo<ResultCase>& info) {
  return "Wrong" + std::to_string(info.param.wrong) + "Hints" + std::to_string(info.param.hints);
}

// A row inside the box: its 30 cells between the two sides.
std::string inside(const std::string& utf8) {
  std::string row = utf8;
  // One cell for each character: every byte that does not continue a UTF-8 sequence.
  const auto cells = std::count_if(utf8.begin(), utf8.end(), [](char b) { return (b & 0xC0) != 0x80; });
  for (auto n = cells; n < 30; ++n) row += ' ';
  return "│" + row + "│";
}

// The result box of a test with these counts, on its own.
void showResultOf(Scenario& s, long long wrong, long long hints) {
  s.start([wrong, hints](Pc& pc) -> EndProgram {
    TestState t;
    t.wrong = wrong;
    t.hints = hints;
    showResult(pc, t);
  });
}

class ResultBox : public ::testing::TestWithParam<ResultCase> {};

TEST_P(ResultBox, ShowsTheCountsInTheirPolishForms) {
  const ResultCase c = GetParam();
  Scenario s;
  showResultOf(s, c.wrong, c.hints);
  // The red box at 10, 23 with its shadow.
  const std::string box = "\n┌──────────────────────────────┐\n" + inside("") + "\n" + inside(c.line) + "\n" +
                          inside(c.hint) + "\n└──────────────────────────────┘\n";
  EXPECT_TRUE(shows(s.screen(), {10, 23}, box, R"(
RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR
RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR##
RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR##
RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR##
RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR##
  ################################)"));
  // The blanks around the texts are the box's own (code 0).
  EXPECT_EQ(s.screen().codes(12, 24, 27), repeatChar(4, 0));
  EXPECT_EQ(s.screen().codes(11, 24, 53), repeatChar(30, 0));
  EXPECT_FALSE(s.screen().cursor().visible);
  s.press(keys::Esc);
  ASSERT_TRUE(s.ended());
  EXPECT_EQ(s.result().exitCode, Scenario::kRestarted);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ResultBox,
    ::testing::Values(
        ResultCase{0, 0, "    Zrobiłeś  0  błędów !!!", ""}, ResultCase{1, 0, "     Zrobiłeś  1  błąd !", ""},
        ResultCase{2, 0, "    Zrobiłeś  2  błędy !!!", ""}, ResultCase{3, 0, "    Zrobiłeś  3  błędy !!!", ""},
        ResultCase{4, 0, "    Zrobiłeś  4  błędy !!!", ""}, ResultCase{5, 0, "    Zrobiłeś  5  błędów !!!", ""},
        ResultCase{11, 0, "    Zrobiłeś  11  błędów !!!", ""}, ResultCase{12, 0, "    Zrobiłeś  12  błędów !!!", ""},
        ResultCase{14, 0, "    Zrobiłeś  14  błędów !!!", ""}, ResultCase{21, 0, "    Zrobiłeś  21  błędów !!!", ""},
        ResultCase{22, 0, "    Zrobiłeś  22  błędy !!!", ""}, ResultCase{25, 0, "    Zrobiłeś  25  błędów !!!", ""},
        ResultCase{101, 0, "    Zrobiłeś  101  błędów !!!", ""}, ResultCase{112, 0, "    Zrobiłeś  112  błędy !!!", ""},
        ResultCase{0, 1, "    Zrobiłeś  0  błędów !!!", "     W tym  1  podpowiedź"},
        ResultCase{1, 2, "     Zrobiłeś  1  błąd !", "     W tym  2  podpowiedzi"},
        ResultCase{3, 3, "    Zrobiłeś  3  błędy !!!", "     W tym  3  podpowiedzi"},
        ResultCase{24, 5, "    Zrobiłeś  24  błędy !!!", "     W tym  5  podpowiedzi"},
        ResultCase{13, 12, "    Zrobiłeś  13  błędów !!!", "     W tym  12  podpowiedzi"}),
    caseNameOf);

struct TuneCase {
  const char* name;
  long long wrong;
  long long hints;
  bool tune;
};

class RewardTune : public ::testing::TestWithParam<TuneCase> {};

TEST_P(RewardTune, IsQueuedBeforeTheBoxOnlyForAFaultlessTest) {
  const TuneCase c = GetParam();
  Scenario s;
  showResultOf(s, c.wrong, c.hints);
  std::vector<double> f = s.frequencies();
  // The box's error beep as it opens and the one of its key wait come last either way.
  ASSERT_GE(f.size(), 2u);
  EXPECT_EQ(f[f.size() - 1], 500);
  EXPECT_EQ(f[f.size() - 2], 500);
  EXPECT_EQ(f.size(), c.tune ? 57u + 2u : 2u);
  // The program went on as soon as the tune fitted into the queue: its end is still to come.
  if (c.tune) {
    EXPECT_GT(s.tones().back().end, s.now());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RewardTune,
                         ::testing::Values(TuneCase{"Faultless", 0, 0, true}, TuneCase{"OneHint", 0, 1, false},
                                           TuneCase{"OneWrongLetter", 1, 0, false},
                                           TuneCase{"WrongLettersAndHints", 2, 5, false}),
                         caseName);

}  // namespace
}  // namespace lk
