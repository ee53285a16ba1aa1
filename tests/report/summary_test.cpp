// The summary as one pass with fixed bounds: the same figures whatever the pieces the bytes come in,
// a word missed often kept while rare words give way, pupils beyond the bound left out with a
// notice, and lines too long for a row skipped without being held.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "report/Report.h"

namespace lk::report {
namespace {

std::string row(const std::string& user, int test, int wrong, const std::string& words,
                const std::string& kind = "u/ó") {
  return "2024-05-06T10:" + std::string(test % 60 < 10 ? "0" : "") + std::to_string(test % 60) + ":00+02:00," + user +
         "," + kind + "," + std::to_string(test) + ",10,10," + std::to_string(wrong) + ",1,ukończony,30," + words +
         "\r\n";
}

std::string textOf(const Report& r) {
  std::ostringstream out;
  writeText(r, "WYNIKI.CSV", out);
  return out.str();
}

TEST(Summary, IsTheSameWhateverPiecesTheBytesComeIn) {
  const std::string journal = "\xEF\xBB\xBF" + std::string("czas,użytkownik\r\n") + row("ala", 1, 2, "góra Ósemka") +
                              "damaged\r\n" + row("ola", 2, 1, "żółw", "rz/ż") + row("ala", 3, 0, "") +
                              row("ala", 4, 5, "góra");  // the last line without its end
  const std::string whole = textOf(summarise(journal.substr(0, journal.size() - 2)));
  ASSERT_NE(whole.find("Użytkownik: ola (pisownia rz/ż)"), std::string::npos) << whole;
  ASSERT_NE(whole.find("    góra: 2\n"), std::string::npos) << whole;
  ASSERT_NE(whole.find("Pominięto 1 uszkodzony wiersz."), std::string::npos) << whole;
  for (std::size_t piece : {1u, 2u, 3u, 5u, 64u}) {
    Summariser s;
    const std::string_view bytes(journal.data(), journal.size() - 2);
    for (std::size_t at = 0; at < bytes.size(); at += piece) s.feed(bytes.substr(at, piece));
    EXPECT_EQ(textOf(s.finish()), whole) << "pieces of " << piece;
  }
}

TEST(Summary, ABrokenByteOrderMarkIsAnOrdinaryDamagedLine) {
  const Report r = summarise("\xEF\xBB" + row("ala", 1, 0, ""));
  EXPECT_EQ(r.skipped, 1);
  EXPECT_TRUE(r.groups.empty());
}

TEST(Summary, AWordMissedOftenOutlastsAFloodOfRareOnes) {
  std::string journal;
  int test = 1;
  // Four times as many distinct words as a pupil's count holds, each missed once, and «Hubert»
  // missed between them fifty times.
  for (std::size_t i = 0; i < 4 * kWordsPerGroup; i += 40, ++test) {
    std::string words;
    for (std::size_t k = i; k < i + 40; ++k) words += "w" + std::to_string(k) + " ";
    journal += row("ala", test, 10, words + (test <= 50 ? "Hubert" : ""));
  }
  const Report r = summarise(journal);
  ASSERT_EQ(r.groups.size(), 1u);
  const Figures& f = r.groups[0];
  ASSERT_FALSE(f.misspelt.empty());
  EXPECT_EQ(f.misspelt[0].word, "Hubert");
  EXPECT_GE(f.misspelt[0].count, 50);
  EXPECT_TRUE(f.rareWordsLeftOut);
  EXPECT_TRUE(r.rareWordsLeftOut);
  EXPECT_NE(textOf(r).find("rzadkie pominięto"), std::string::npos);
}

TEST(Summary, CountsEveryWordExactlyWithinTheBound) {
  std::string journal;
  for (int t = 1; t <= 10; ++t) journal += row("ala", t, 1, "w" + std::to_string(t) + " stały");
  const Figures f = summarise(journal).groups.at(0);
  EXPECT_FALSE(f.rareWordsLeftOut);
  EXPECT_EQ(f.misspelt.at(0), (Misspelling{"stały", 10}));
  EXPECT_EQ(f.misspelt.size(), 11u);
}

TEST(Summary, CountsManyDistinctWordsExactlyAsTheTableGrows) {
  // 1,500 distinct words each missed once, and fifteen of them missed more often: from 40 times for
  // «słowo0100» down by two, met among the others from the first row to the last.
  std::string journal;
  int test = 1;
  std::vector<std::string> words;
  for (int i = 0; i < 1500; ++i) words.push_back("słowo" + std::string(i < 1000 ? "0" : "") + std::to_string(i));
  for (std::size_t i = 0; i < words.size(); i += 30, ++test) {
    std::string line;
    for (std::size_t k = i; k < i + 30; ++k) line += words[k] + " ";
    for (int f = 0; f < 15; ++f)
      if (test <= 40 - 2 * f) line += "SŁOWO0" + std::to_string(100 + 20 * f) + " ";
    journal += row("ala", test, 10, line);
  }
  const Figures f = summarise(journal).groups.at(0);
  EXPECT_FALSE(f.rareWordsLeftOut);
  ASSERT_EQ(f.misspelt.size(), kTopWords);
  for (int k = 0; k < 15; ++k)
    // Once in small letters in the list, and in capitals, the form shown, in the rows before.
    EXPECT_EQ(f.misspelt[static_cast<std::size_t>(k)],
              (Misspelling{"SŁOWO0" + std::to_string(100 + 20 * k), 41 - 2 * k}))
        << k;
}

TEST(Summary, WordsKeptThroughAFloodOfEvictionsAreEachCountedAsOneWord) {
  // Three times as many new words as the count holds, each taking a rare word's place; then fifteen
  // words missed 40 times, each time among 40 more new words. Each of the fifteen takes a rare
  // word's place once and is found again every later time, however the rare words come and go
  // around it: fifteen words, each once, counted 40 times above the little count it inherited.
  int test = 1;
  std::size_t next = 0;
  const auto flood = [&](std::string line) {
    for (std::size_t k = 0; k < 40; ++k) line += " w" + std::to_string(next++);
    return row("ala", test++, 10, line);
  };
  std::string journal;
  while (next < 3 * kWordsPerGroup) journal += flood("");
  std::vector<std::string> kept;
  std::string keptLine;
  for (int k = 0; k < 15; ++k) {
    kept.push_back("kept" + std::to_string(k));
    keptLine += kept.back() + " ";
  }
  for (int i = 0; i < 40; ++i) journal += flood(keptLine);
  const Figures f = summarise(journal).groups.at(0);
  EXPECT_TRUE(f.rareWordsLeftOut);
  ASSERT_EQ(f.misspelt.size(), kTopWords);
  for (const std::string& w : kept) {
    const auto n =
        std::count_if(f.misspelt.begin(), f.misspelt.end(), [&](const Misspelling& m) { return m.word == w; });
    EXPECT_EQ(n, 1) << w;
  }
  for (const Misspelling& m : f.misspelt) {
    EXPECT_GE(m.count, 40) << m.word;
    EXPECT_LT(m.count, 50) << m.word;
  }
}

TEST(Summary, CountsNoWordLongerThanAnyPolishWordCouldBe) {
  const std::string longest(48, 'a'), tooLong(49, 'b');
  const Figures f = summarise(row("ala", 1, 2, longest + " " + tooLong)).groups.at(0);
  EXPECT_EQ(f.misspelt, (std::vector<Misspelling>{{longest, 1}}));
  EXPECT_TRUE(f.rareWordsLeftOut);
}

TEST(Summary, LeavesOutPupilsBeyondItsBoundAndSaysSo) {
  std::string journal;
  for (std::size_t u = 0; u < kMaxPupils + 5; ++u) journal += row("uczen" + std::to_string(1000 + u), 1, 0, "");
  journal += row("uczen1000", 2, 0, "");  // a pupil within the bound goes on being counted
  const Report r = summarise(journal);
  EXPECT_EQ(r.groups.size(), kMaxPupils);
  EXPECT_EQ(r.rowsOfPupilsLeftOut, 5);
  EXPECT_EQ(r.groups.at(0).taken, 2);
  EXPECT_NE(textOf(r).find("Pominięto 5 wierszy użytkowników spoza pierwszych 200."), std::string::npos);
}

TEST(Summary, SkipsALineTooLongForARowWithoutKeepingIt) {
  const std::string huge = row("ala", 1, 1, std::string(kLongestLine, 'a'));
  for (std::size_t piece : {std::size_t{4096}, huge.size()}) {
    Summariser s;
    for (std::size_t at = 0; at < huge.size(); at += piece) s.feed(std::string_view(huge).substr(at, piece));
    s.feed(row("ola", 1, 1, "góra"));
    const Report r = s.finish();
    EXPECT_EQ(r.skipped, 1) << piece;
    ASSERT_EQ(r.groups.size(), 1u) << piece;
    EXPECT_EQ(r.groups[0].user, "ola");
  }
}

TEST(Summary, MergesTheChartBeyondItsPointsAndKeepsTheHalvesClose) {
  // Twice as many tests as the chart holds: the first half with 5 wrong letters of 10, the second
  // with 1.
  std::string journal;
  const int n = 2 * static_cast<int>(kPointsPerGroup) + 2;
  for (int t = 1; t <= n; ++t) journal += row("ala", t, t <= n / 2 ? 5 : 1, "");
  const Figures f = summarise(journal).groups.at(0);
  EXPECT_LE(f.series.size(), kPointsPerGroup);
  long long tests = 0;
  for (const Point& p : f.series) tests += p.tests;
  EXPECT_EQ(tests, n);
  EXPECT_EQ(f.series.front().firstTest, 1);
  EXPECT_EQ(f.series.back().lastTest, n);
  EXPECT_NEAR(*f.firstHalf, 50.0, 1.0);
  EXPECT_NEAR(*f.secondHalf, 10.0, 1.0);
}

TEST(Summary, KeepsEveryTestAsAPointWithinTheBound) {
  const std::string journal = row("ala", 7, 2, "") + row("ala", 3, 4, "");
  const Figures f = summarise(journal).groups.at(0);
  ASSERT_EQ(f.series.size(), 2u);
  // 2024-05-06 10:07 and 10:03 local time, as written, in seconds since 1970.
  EXPECT_EQ(f.series[0], (Point{1714990020, 7, 7, 1, 2, 10, 1}));
  EXPECT_EQ(f.series[1], (Point{1714989780, 3, 3, 1, 4, 10, 1}));
}

struct ShownCase {
  const char* name;
  std::string text;
  std::string shown;
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class Visible : public ::testing::TestWithParam<ShownCase> {};

TEST_P(Visible, ShowsWhatWouldActAndKeepsTheRest) { EXPECT_EQ(visible(GetParam().text), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(
    Table, Visible,
    ::testing::Values(ShownCase{"Plain", "Żółw ala", "Żółw ala"}, ShownCase{"Escape", "\x1b[2J", "\\x1b[2J"},
                      ShownCase{"Bell", "a\ab", "a\\x07b"}, ShownCase{"Tab", "a\tb", "a\\x09b"},
                      ShownCase{"Delete", "a\x7f", "a\\x7f"}, ShownCase{"C1InUtf8", "\xC2\x9B", "\\x9b"},
                      ShownCase{"C1Byte", "\x9B", "\\x9b"}, ShownCase{"RightToLeftOverride", "\xE2\x80\xAE", "\\u202e"},
                      ShownCase{"LeftToRightEmbedding", "\xE2\x80\xAA", "\\u202a"},
                      ShownCase{"FirstStrongIsolate", "\xE2\x81\xA8", "\\u2068"},
                      ShownCase{"PopIsolate", "\xE2\x81\xA9", "\\u2069"},
                      ShownCase{"RightToLeftMark", "\xE2\x80\x8F", "\\u200f"},
                      ShownCase{"NoBreakSpaceStays", "\xC2\xA0", "\xC2\xA0"}, ShownCase{"CutSequence", "\xC5", "\\xc5"},
                      ShownCase{"Overlong", "\xC0\xAF", "\\xc0\\xaf"}, ShownCase{"Backslash", "a\\x1b", "a\\\\x1b"}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace lk::report
