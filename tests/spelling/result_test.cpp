// The result box: the Polish forms of the counts, where they stand, and the tune for a faultless test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testkit/Scenario.h"
#include "spelling/TestScreen.h"

namespace lk {
namespace {

struct ResultCase {
  long long wrong;
  long long hints;
  int column;         // where the wrong-letter line starts
  std::string line;   // UTF-8
  std::string hint;   // UTF-8; empty: no hint line
};

int glyphs(const std::string& utf8) { return static_cast<int>(fromUtf8(utf8).text.size()); }

class ResultBox : public ::testing::TestWithParam<ResultCase> {};

TEST_P(ResultBox, ShowsTheCountsInTheirPolishForms) {
  const ResultCase c = GetParam();
  Scenario s;
  s.start([c](Pc& pc) -> EndProgram {
    TestState t;
    t.wrong = c.wrong;
    t.hints = c.hints;
    showResult(pc, t);
  });
  // The red box at 10, 23 with its shadow.
  EXPECT_EQ(s.screen().codes(10, 23, 54), chr(218) + repeatChar(30, 196) + chr(191));
  EXPECT_TRUE(s.coloured(15, 25, 56, 0, 0));
  EXPECT_EQ(s.text(12, c.column, c.column + glyphs(c.line) - 1), c.line);
  EXPECT_EQ(s.screen().codes(12, 24, c.column - 1), repeatChar(c.column - 24, 0));
  EXPECT_TRUE(s.coloured(12, 24, 53, 15, 4));
  if (c.hint.empty()) {
    EXPECT_EQ(s.screen().codes(13, 24, 53), repeatChar(30, 0));
  } else {
    EXPECT_EQ(s.text(13, 29, 28 + glyphs(c.hint)), c.hint);
  }
  EXPECT_FALSE(s.screen().cursor().visible);
  s.press(keys::Esc);
  ASSERT_TRUE(s.ended());
  EXPECT_EQ(s.result().exitCode, Scenario::kRestarted);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ResultBox,
    ::testing::Values(ResultCase{0, 0, 28, "Zrobiłeś  0  błędów !!!", ""},
                      ResultCase{1, 0, 29, "Zrobiłeś  1  błąd !", ""},
                      ResultCase{2, 0, 28, "Zrobiłeś  2  błędy !!!", ""},
                      ResultCase{4, 0, 28, "Zrobiłeś  4  błędy !!!", ""},
                      ResultCase{5, 0, 28, "Zrobiłeś  5  błędów !!!", ""},
                      ResultCase{11, 0, 28, "Zrobiłeś  11  błędów !!!", ""},
                      ResultCase{12, 0, 28, "Zrobiłeś  12  błędów !!!", ""},
                      ResultCase{14, 0, 28, "Zrobiłeś  14  błędów !!!", ""},
                      ResultCase{21, 0, 28, "Zrobiłeś  21  błędów !!!", ""},
                      ResultCase{22, 0, 28, "Zrobiłeś  22  błędy !!!", ""},
                      ResultCase{25, 0, 28, "Zrobiłeś  25  błędów !!!", ""},
                      ResultCase{112, 0, 28, "Zrobiłeś  112  błędy !!!", ""},
                      ResultCase{0, 1, 28, "Zrobiłeś  0  błędów !!!", "W tym  1  podpowiedź"},
                      ResultCase{1, 2, 29, "Zrobiłeś  1  błąd !", "W tym  2  podpowiedzi"},
                      ResultCase{3, 3, 28, "Zrobiłeś  3  błędy !!!", "W tym  3  podpowiedzi"},
                      ResultCase{13, 12, 28, "Zrobiłeś  13  błędów !!!", "W tym  12  podpowiedzi"}));

struct TuneCase {
  long long wrong;
  long long hints;
  bool tune;
};

class RewardTune : public ::testing::TestWithParam<TuneCase> {};

TEST_P(RewardTune, IsQueuedBeforeTheBoxOnlyForAFaultlessTest) {
  const TuneCase c = GetParam();
  Scenario s;
  s.start([c](Pc& pc) -> EndProgram {
    TestState t;
    t.wrong = c.wrong;
    t.hints = c.hints;
    showResult(pc, t);
  });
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
                         ::testing::Values(TuneCase{0, 0, true}, TuneCase{0, 1, false}, TuneCase{1, 0, false},
                                           TuneCase{2, 5, false}));

TEST(PluralForms, FollowTheRuleOfTheBox) {
  // Only 12, 13 and 14 leave the two-to-four form; 112 keeps it.
  const std::vector<std::pair<long long, std::string>> table = {
      {0, " błędów !!!"}, {1, " błąd !"},     {2, " błędy !!!"},   {3, " błędy !!!"},
      {4, " błędy !!!"},  {5, " błędów !!!"}, {11, " błędów !!!"}, {12, " błędów !!!"},
      {13, " błędów !!!"}, {14, " błędów !!!"}, {21, " błędów !!!"}, {22, " błędy !!!"},
      {24, " błędy !!!"}, {25, " błędów !!!"}, {101, " błędów !!!"}, {112, " błędy !!!"}};
  for (const auto& [n, word] : table) EXPECT_EQ(toUtf8(wrongWord(n)), word) << n;
  EXPECT_EQ(toUtf8(hintWord(1)), " podpowiedź");
  EXPECT_EQ(toUtf8(hintWord(2)), " podpowiedzi");
  EXPECT_EQ(toUtf8(hintWord(5)), " podpowiedzi");
}

}  // namespace
}  // namespace lk
