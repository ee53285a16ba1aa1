// How a text line becomes the line on the screen with its gaps, for each kind of test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collection/Kinds.h"
#include "support/Cases.h"

namespace lk {
namespace {

using testcases::PrintTo;

struct Expected {
  std::string answer;  // UTF-8
  int column;
};

struct GapCase {
  const char* name;
  char kind;
  std::string text;     // UTF-8
  std::string display;  // UTF-8
  std::vector<Expected> gaps;
};

// A line of 68 characters with an «h» at each of the given places (from 1) and «a» everywhere else.
std::string lineWithH(std::initializer_list<int> places) {
  std::string s(68, 'a');
  for (int p : places) s[static_cast<std::size_t>(p - 1)] = 'h';
  return s;
}

std::string widened(std::string s) {
  std::string out;
  for (char c : s) out += c == 'h' ? std::string("__") : std::string(1, c);
  return out;
}

class GapBuilding : public ::testing::TestWithParam<GapCase> {};

TEST_P(GapBuilding, GivesTheDisplayLineAndTheGaps) {
  const GapCase& c = GetParam();
  const int row = 7;
  GapLine got = buildGapLine(c.kind, fromUtf8(c.text).text, row);
  EXPECT_EQ(toUtf8(got.display), c.display);
  ASSERT_EQ(got.gaps.size(), c.gaps.size());
  for (std::size_t i = 0; i < c.gaps.size(); ++i) {
    EXPECT_EQ(toUtf8(chr(got.gaps[i].answer)), c.gaps[i].answer) << "gap " << i + 1;
    EXPECT_EQ(got.gaps[i].column, c.gaps[i].column) << "gap " << i + 1;
    EXPECT_EQ(got.gaps[i].row, row);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GapBuilding,
    ::testing::Values(
        // A one-letter gap of rz/ż takes two cells; the pair «rz» two gaps of one cell each.
        GapCase{"RzWidenedAndPair", kind::kRzZ, "może trzy", "mo__e t__y", {{"ż", 7}, {"r", 12}, {"z", 13}}},
        GapCase{
            "ChPairThenWidenedH", kind::kChH, "Chleb i herbata", "__leb i __erbata", {{"C", 5}, {"h", 6}, {"h", 13}}},
        GapCase{"CapitalCHIsNoPair", kind::kChH, "CHLEB", "C__LEB", {{"H", 6}}},
        GapCase{"SzIsAPairOfRzKind", kind::kRzZ, "szkoła", "__koła", {{"s", 5}, {"z", 6}}},
        GapCase{"CapitalSIsNoFirstLetter", kind::kRzZ, "Szkoła", "Szkoła", {}},
        GapCase{"UOOneCellEach", kind::kUO, "Ósemka ułoży", "_semka _łoży", {{"Ó", 5}, {"u", 12}}},
        GapCase{"UOAllFourLetters", kind::kUO, "Uój ó", "__j _", {{"U", 5}, {"ó", 6}, {"ó", 9}}},
        GapCase{"RzOddPairsAndCapitalRZ",
                kind::kRzZ,
                "rż sS RZ Rz",
                "__ __ RZ __",
                {{"r", 5}, {"ż", 6}, {"s", 8}, {"S", 9}, {"R", 14}, {"z", 15}}},
        GapCase{"FirstLetterAtTheEndIsPlain", kind::kRzZ, "już mur", "ju__ mur", {{"ż", 7}}},
        GapCase{"CapitalZDotWidened", kind::kRzZ, "Żaba", "__aba", {{"Ż", 5}}},
        GapCase{"LoneCIsPlain", kind::kChH, "noc", "noc", {}},
        GapCase{"LettersOfOtherKindsStay", kind::kUO, "chrząszcz", "chrząszcz", {}},
        // clang-format off
        GapCase{"FourWidenedFillSeventyTwoCells", kind::kChH, lineWithH({1, 20, 40, 68}),
                widened(lineWithH({1, 20, 40, 68})), {{"h", 5}, {"h", 25}, {"h", 46}, {"h", 75}}},
        GapCase{"FiveWidenedMakeSeventyThree", kind::kChH, lineWithH({1, 2, 3, 67, 68}),
                widened(lineWithH({1, 2, 3, 67, 68})), {{"h", 5}, {"h", 7}, {"h", 9}, {"h", 74}, {"h", 76}}},
        // clang-format on
        GapCase{"UnknownKindHidesNothing", 'x', "może", "może", {}}),
    caseName);

TEST(GapBuilding, DisplayLengthsAroundTheLimit) {
  EXPECT_EQ(buildGapLine(kind::kChH, lineWithH({1, 20, 40, 68}), 4).display.size(), 72u);
  EXPECT_GT(buildGapLine(kind::kChH, lineWithH({1, 2, 3, 67, 68}), 4).display.size(), 72u);
}

}  // namespace
}  // namespace lk
