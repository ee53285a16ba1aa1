// The rules viewer as a reader meets it: ZASADY.TXT page by page with its header, its emphasis
// colours and its status line, the files that end badly, the pages that are too big, and the keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frame/Program.h"
#include "frame/Screens.h"
#include "platform/testkit/Scenario.h"
#include "rules/Screens.h"
#include "support/Cases.h"
#include "support/MainMenuProbe.h"
#include "support/ScreenPicture.h"

namespace lk {
namespace {

using testcases::PrintTo;

constexpr double kErrorBeep = 500;
const std::string kMorePages = "           Esc - powrót do Menu,   Dowolny klawisz - następna strona          ";
const std::string kLastPage = "                             Esc - powrót do Menu                             ";

// A rules file from UTF-8 lines, each ended by CR LF.
std::string rulesFile(std::initializer_list<std::string_view> lines) {
  std::string bytes;
  for (std::string_view l : lines) {
    Converted c = fromUtf8(l);
    if (c.unmapped) throw std::invalid_argument("a character without a code in a rules line");
    bytes += c.text + "\r\n";
  }
  return bytes;
}

std::string rightTrimmed(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// The page's own colours: black, blue and red on light grey, and the white on blue of its bars.
const Legend kRulesInks = {{'.', 0, 7}, {'b', 1, 7}, {'r', 4, 7}, {'W', 15, 9}};

class RulesViewerTest : public ::testing::Test {
 protected:
  // Starts the program in the main menu and chooses " Zasady pisowni ".
  void open(const std::string& bytes) {
    s.writeFile("ZASADY.TXT", bytes);
    go_.showRules = showRules;
    go_.showMainHelp = showMainHelp;  // so that F1 would show a help page if the viewer let it through
    go_.fileErrorHandler = fileErrorHandler;
    s.start([this](Pc& pc) { return runProgram(pc, go_); });
    s.press({keys::Right, keys::Enter});
  }

  // A content row as shown from column 2, without the blanks at its end.
  std::string line(int row) const { return rightTrimmed(s.text(row, 2, 80)); }
  bool lastPageShown() const { return s.text(24, 2, 79) == kLastPage; }
  bool morePagesShown() const { return s.text(24, 2, 79) == kMorePages; }
  int pageNumber() const { return std::stoi(s.text(2, 75, 80)); }

  // Rows 3.. hold `rows`, the rest of the page is empty.
  void expectPage(const std::vector<std::string>& rows, bool last) {
    ASSERT_LE(rows.size(), 21u);
    for (int r = 3; r <= 23; ++r) {
      std::size_t i = static_cast<std::size_t>(r - 3);
      EXPECT_EQ(line(r), i < rows.size() ? rows[i] : "") << "row " << r;
      EXPECT_EQ(s.text(r, 1, 1), " ") << "row " << r;
    }
    EXPECT_EQ(s.text(24, 2, 79), last ? kLastPage : kMorePages);
  }

  Scenario s;
  Destinations go_;
};

// --- The pages of a file ---

struct PagingCase {
  const char* name;
  std::string file;
  std::vector<std::vector<std::string>> pages;  // the rows of each page, the last one marked last
};

class RulesPaging : public RulesViewerTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(RulesPaging, ShowsEachPageAndEndsOnTheLast) {
  const PagingCase& c = GetParam();
  open(c.file);
  for (std::size_t p = 0; p < c.pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    EXPECT_EQ(pageNumber(), static_cast<int>(p + 1));
    expectPage(c.pages[p], p + 1 == c.pages.size());
    s.clearTones();
    s.press(keys::Space);
    if (p + 1 < c.pages.size()) {
      EXPECT_TRUE(s.frequencies().empty());
    }
  }
  // A key on the last page beeps, and the page stays.
  EXPECT_EQ(s.frequencies(), std::vector<double>{kErrorBeep});
  expectPage(c.pages.back(), true);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RulesPaging,
    ::testing::Values(
        PagingCase{"FourLines",
                   rulesFile({"Pierwsza strona", "*", "Druga strona", "*"}),
                   {{"Pierwsza strona"}, {"Druga strona"}}},
        PagingCase{"WhatFollowsTheStarIsIgnored",
                   rulesFile({"Jeden", "*** koniec strony 1", "Dwa", "*koniec"}),
                   {{"Jeden"}, {"Dwa"}}},
        PagingCase{
            "TwoSeparatorsInARowShowTheSecond", rulesFile({"Jeden", "*", "*", "Dwa", "*"}), {{"Jeden"}, {"*", "Dwa"}}},
        PagingCase{
            "TheFirstLineOfTheFileIsShownWithItsStar", rulesFile({"* Zasady", "ó i u", "*"}), {{"* Zasady", "ó i u"}}},
        PagingCase{"AnEmptyLineIsAnEmptyRow", rulesFile({"Góra", "", "Dół", "*"}), {{"Góra", "", "Dół"}}},
        PagingCase{
            "PolishLettersAsTheyAre", rulesFile({"żółć, źdźbło, Łódź, ŚĆŃ", "*"}), {{"żółć, źdźbło, Łódź, ŚĆŃ"}}},
        PagingCase{"AnEndOfFileMarkEndsTheData", rulesFile({"Jeden", "*"}) + "\x1a" + "Dwa\r\n*\r\n", {{"Jeden"}}},
        PagingCase{"ALastSeparatorWithoutLineEnd", "Jeden\r\n*\r\nDwa\r\n*", {{"Jeden"}, {"Dwa"}}},
        // Files that do not end with a separator: the end of the file ends the last page, which is
        // shown whole.
        PagingCase{"LastPageOfOneLineWithoutSeparator", rulesFile({"Jeden", "*", "Dwa"}), {{"Jeden"}, {"Dwa"}}},
        PagingCase{"LastPageOfTwoLinesWithoutSeparator",
                   rulesFile({"Jeden", "*", "Dwa", "Trzy"}),
                   {{"Jeden"}, {"Dwa", "Trzy"}}},
        PagingCase{"OneLineFileWithoutLineEnd", "Jedyna", {{"Jedyna"}}},
        PagingCase{"AnEmptyLineAfterTheLastSeparator", rulesFile({"Jeden", "*", ""}), {{"Jeden"}, {}}},
        PagingCase{"ASeparatorAfterTheLastSeparator", rulesFile({"Jeden", "*", "*"}), {{"Jeden"}, {"*"}}}),
    caseName);

TEST_F(RulesViewerTest, PageLayoutAndColours) {
  open(rulesFile({"Tekst", "*", "Dalej", "*"}));
  // The header of 74 characters and the page number in its screen form, the text from column 2,
  // the status line; everything else black on light grey.
  EXPECT_TRUE(shows(s.screen(), {1, 1}, R"(

                                 ZASADY PISOWNI                     Strona  1
 Tekst




















            Esc - powrót do Menu,   Dowolny klawisz - następna strona
)",
                    R"(
................................................................................
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW.
................................................................................)",
                    kRulesInks));
  EXPECT_EQ(s.screen().codes(1), repeatChar(80, 0));
  EXPECT_EQ(s.screen().codes(25), repeatChar(80, 0));
  EXPECT_FALSE(s.screen().cursor().visible);
}

TEST_F(RulesViewerTest, FromPageTenTheHeaderReachesColumn79) {
  std::string file;
  for (int p = 1; p <= 10; ++p) file += rulesFile({"Strona numer " + std::to_string(p), "*"});
  open(file);
  for (int p = 1; p < 10; ++p) {
    EXPECT_EQ(s.text(2, 69, 78), "Strona  " + std::to_string(p) + " ");
    EXPECT_TRUE(s.coloured(2, 79, 79, 0, 7));
    s.press(keys::Enter);
  }
  EXPECT_EQ(line(3), "Strona numer 10");
  EXPECT_EQ(s.text(2, 69, 79), "Strona  10 ");
  EXPECT_TRUE(s.coloured(2, 2, 79, 15, 9));
  EXPECT_TRUE(s.coloured(2, 80, 80, 0, 7));
  EXPECT_TRUE(lastPageShown());
}

// --- Emphasis ---

struct EmphasisCase {
  const char* name;
  std::string file;
  int turns;         // pages turned before looking
  std::string text;  // rows from 3, column 1 (the blank of column 1 included)
  std::string colours;
};

class RulesEmphasis : public RulesViewerTest, public ::testing::WithParamInterface<EmphasisCase> {};

TEST_P(RulesEmphasis, ColoursTheTextBetweenTheMarkers) {
  const EmphasisCase& c = GetParam();
  open(c.file);
  for (int i = 0; i < c.turns; ++i) s.press(keys::Space);
  EXPECT_TRUE(shows(s.screen(), {3, 1}, c.text, c.colours, kRulesInks));
  // Behind the text the row stays black, and so does the row after it.
  const int rows = static_cast<int>(std::count(c.colours.begin(), c.colours.end(), '\n'));
  for (int r = 3; r <= 3 + rows; ++r) EXPECT_TRUE(s.coloured(r, 12, 80, 0, 7)) << "row " << r;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RulesEmphasis,
    ::testing::Values(
        EmphasisCase{"RedBetweenTheAts", rulesFile({"a@bc@d", "*"}), 0, " abcd", "\n..rr......."},
        EmphasisCase{"BlueBetweenTheQuotes", rulesFile({"pisz \"ó\" tak", "*"}), 0, " pisz ó tak", "\n......b...."},
        // The blank of column 1 is written in the colours that are current, so it is blue too.
        EmphasisCase{"BlueAcrossALineEnd", rulesFile({"ab\"cd", "ef\"gh", "*"}), 0, " abcd\n efgh",
                     "\n...bb......\nbbb........"},
        EmphasisCase{"RedOverAnEmptyLine", rulesFile({"x@y", "", "z@w", "*"}), 0, " xy\n\n zw",
                     "\n..r........\nr..........\nrr........."},
        // The switches do not nest: switching one off is black even while the other is on.
        EmphasisCase{"RedOffInsideBlueIsBlack", rulesFile({"a\"b@c@d\"e", "*"}), 0, " abcde", "\n..br......."},
        EmphasisCase{"BlueOffInsideRedIsBlack", rulesFile({"a@b\"c\"d@e", "*"}), 0, " abcde", "\n..rb......."},
        // A page starts in black, but a flag left on stays on: its next marker switches it off.
        EmphasisCase{"BlueStillOnAfterAPageEnd", rulesFile({"a\"b", "*", "c\"d\"e", "*"}), 1, " cde", "\n...b......."},
        EmphasisCase{"RedStillOnAfterAPageEnd", rulesFile({"a@b", "*", "c@d", "*"}), 1, " cd", "\n..........."},
        EmphasisCase{"MarkersTakeNoCell", rulesFile({"\"\"@@\"@x", "*"}), 0, " x", "\n.r........."}),
    caseName);

TEST_F(RulesViewerTest, EveryVisitStartsAtPageOneWithTheEmphasisOff) {
  open(rulesFile({"a\"b", "*", "c", "*"}));
  EXPECT_TRUE(s.coloured(3, 3, 3, 1, 7));
  s.press(keys::Esc);
  EXPECT_TRUE(probe::mainScreenShown(s.screen()));
  s.press({keys::Right, keys::Enter});
  EXPECT_EQ(pageNumber(), 1);
  EXPECT_EQ(line(3), "ab");
  EXPECT_TRUE(s.coloured(3, 3, 3, 1, 7));  // blue again: the flag started off
}

// --- Pages that do not fit ---

TEST_F(RulesViewerTest, ALongPageStopsAtRow23AndItsHiddenMarkersStillCount) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 25; ++i) lines.push_back("linia " + std::to_string(i));
  lines[22] = "\"ukryta";  // line 23 is not shown, but it switches the blue emphasis on
  std::string file;
  for (const std::string& l : lines) file += rulesFile({l});
  file += rulesFile({"*", "x\"y", "*"});
  open(file);
  for (int r = 3; r <= 23; ++r) EXPECT_EQ(line(r), "linia " + std::to_string(r - 2));
  EXPECT_TRUE(morePagesShown());
  EXPECT_TRUE(s.coloured(24, 2, 79, 15, 9));
  EXPECT_EQ(s.screen().codes(25), repeatChar(80, 0));
  EXPECT_TRUE(s.coloured(25, 1, 80, 0, 7));
  s.press(keys::Space);
  EXPECT_EQ(line(3), "xy");
  EXPECT_TRUE(s.coloured(3, 2, 2, 0, 7));  // the page starts in black
  EXPECT_TRUE(s.coloured(3, 3, 3, 0, 7));  // and the quote switched the flag off
  EXPECT_TRUE(lastPageShown());
}

TEST_F(RulesViewerTest, ALongLineStopsAtColumn79AndItsHiddenMarkersStillCount) {
  std::string longLine;
  for (int i = 0; i < 100; ++i) longLine += static_cast<char>('a' + i % 26);
  std::string withMarker = std::string(80, 'x') + "@" + "yy";
  open(rulesFile({longLine, withMarker, "z@v", "*"}));
  EXPECT_EQ(s.text(3, 2, 79), longLine.substr(0, 78));
  EXPECT_EQ(s.screen().codes(3, 80, 80), chr(0));
  EXPECT_EQ(line(4), std::string(78, 'x'));
  EXPECT_EQ(line(5), "zv");
  EXPECT_TRUE(s.coloured(5, 2, 2, 4, 7));  // the hidden "@" switched the red emphasis on
  EXPECT_TRUE(s.coloured(5, 3, 3, 0, 7));
  EXPECT_TRUE(line(6).empty());
  EXPECT_TRUE(lastPageShown());
}

// --- Keys ---

class RulesTurningKeys : public RulesViewerTest, public ::testing::WithParamInterface<Key> {};

TEST_P(RulesTurningKeys, AnyKeyButEscTurnsThePage) {
  open(rulesFile({"Jeden", "*", "Dwa", "*"}));
  s.clearTones();
  s.press(GetParam());
  EXPECT_EQ(line(3), "Dwa");
  EXPECT_EQ(pageNumber(), 2);
  EXPECT_TRUE(s.frequencies().empty());
  EXPECT_TRUE(lastPageShown());
}

INSTANTIATE_TEST_SUITE_P(Keys, RulesTurningKeys,
                         ::testing::Values(keys::Space, keys::Enter, Key::ch('a'), Key::ch(167), Key::ch('?'), keys::F1,
                                           keys::F2, keys::F3, keys::Left, keys::Down, keys::PgDn, keys::Home),
                         keyCaseName);

TEST_F(RulesViewerTest, AfterTheLastPageEveryKeyBeepsAndThePageStays) {
  open(rulesFile({"Jeden", "*", "Dwa \"ó\"", "*"}));
  s.press(keys::Enter);
  const Screen before = s.screen();
  s.clearTones();
  s.press({keys::Enter, keys::F1, Key::ch('x'), keys::Right});
  // Every key beeps, the one that leaves the last page included.
  EXPECT_EQ(s.frequencies(), std::vector<double>(4, kErrorBeep));
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(s.cell(r, c), before.cell(r, c)) << r << ", " << c;
  EXPECT_EQ(s.pc().disk.openCount(), 0);  // the file was closed after the last page
  s.press(keys::Esc);
  EXPECT_TRUE(probe::mainScreenShown(s.screen()));
  EXPECT_EQ(probe::highlightedItem(s.screen()), 1);
}

TEST_F(RulesViewerTest, EscOnAMiddlePageGoesBackToTheMainMenu) {
  open(rulesFile({"Jeden", "*", "Dwa", "*", "Trzy", "*"}));
  s.press(keys::Space);
  EXPECT_EQ(pageNumber(), 2);
  s.press(keys::Esc);
  EXPECT_TRUE(probe::mainScreenShown(s.screen()));
  EXPECT_EQ(probe::highlightedItem(s.screen()), 1);
  EXPECT_FALSE(probe::previewShown(s.screen()));
  EXPECT_EQ(s.pc().disk.openCount(), 0);
}

TEST_F(RulesViewerTest, AnEmptyFileShowsNoPageAndOnlyBeeps) {
  open("");
  // The main screen stays, the bar item without its highlight.
  EXPECT_TRUE(probe::mainScreenShown(s.screen()));
  EXPECT_EQ(probe::highlightedItem(s.screen()), 0);
  EXPECT_EQ(s.frequencies().back(), kErrorBeep);
  s.clearTones();
  s.press({Key::ch('a'), keys::Enter});
  EXPECT_EQ(s.frequencies(), std::vector<double>(2, kErrorBeep));
  s.press(keys::Esc);
  EXPECT_EQ(probe::highlightedItem(s.screen()), 1);
}

TEST_F(RulesViewerTest, AMissingFileGoesToTheFileErrorHandler) {
  // No ZASADY.TXT: the handler's file-not-found message stays four seconds, then the main menu is back.
  go_.showRules = showRules;
  go_.fileErrorHandler = fileErrorHandler;
  s.start([this](Pc& pc) { return runProgram(pc, go_); });
  s.press(keys::Right);
  s.clearTones();
  const Nanos before = s.now();
  s.press(keys::Enter);
  ASSERT_FALSE(s.frequencies().empty());
  EXPECT_EQ(s.frequencies().front(), kErrorBeep);  // the message box opened
  EXPECT_GE(s.now() - before, Nanos{3'900'000'000});
  EXPECT_TRUE(probe::mainScreenShown(s.screen()));
  EXPECT_EQ(probe::highlightedItem(s.screen()), 1);
}

TEST_F(RulesViewerTest, TheShippedRulesTextPagesThroughToItsEnd) {
  const std::filesystem::path shipped = LK_SOURCE_DIR "/data/ZASADY.TXT";
  if (!std::filesystem::exists(shipped)) GTEST_SKIP() << "data/ZASADY.TXT is not in the tree yet";
  std::ifstream in(shipped, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  open(bytes.str());
  int page = 1;
  for (; !lastPageShown() && page < 500; ++page) {
    ASSERT_EQ(pageNumber(), page);
    ASSERT_TRUE(morePagesShown());
    s.press(keys::Space);
  }
  EXPECT_TRUE(lastPageShown());
  EXPECT_EQ(pageNumber(), page);
  s.clearTones();
  s.press(keys::Space);
  EXPECT_EQ(s.frequencies(), std::vector<double>{kErrorBeep});
}

}  // namespace
}  // namespace lk
