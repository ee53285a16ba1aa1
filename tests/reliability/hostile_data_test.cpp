// Data files that some other tool, a damaged disk or a prankster made: control bytes, escape
// sequences, the end-of-data byte 26 in the middle, lines longer than a line may be, records cut
// short and absurd counts. The trainer shows what it can, as the PC's pictures of the codes, and
// never crashes; a file it cannot read goes to the file error handler, and no file is changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "collection/Records.h"
#include "frame/Program.h"
#include "frame/Screens.h"
#include "platform/testkit/Scenario.h"
#include "rules/Screens.h"
#include "spelling/Screens.h"
#include "support/Cases.h"
#include "support/MainMenuProbe.h"

namespace lk {
namespace {

using testcases::PrintTo;

Text mz(std::string_view utf8) { return fromUtf8(utf8).text; }

Destinations screens() {
  Destinations go;
  go.chooseTestKind = chooseTestKind;
  go.showRules = showRules;
  go.fileErrorHandler = fileErrorHandler;
  return go;
}

// The escape sequence that would set the window title of an xterm, and one that clears the screen.
const std::string kTitleGrab = "\x1b]0;pwned\x07";
const std::string kClear = "\x1b[2J";

std::string testFile(const std::vector<std::string>& lines, long long n = 1) {
  std::string bytes = recordBytes(n, "@");
  for (const std::string& l : lines) bytes += recordBytes(n, l);
  return bytes + recordBytes(n, "*");
}

class HostileData : public ::testing::Test {
 protected:
  void SetUp() override {
    s.writeFile("TEST.TXT", testFile({mz("Ogórek i ul")}));
    s.writeFile("RAPORT", "1\r\n");
    s.writeFile("ZASADY.TXT", "strona\r\n*\r\n");
  }
  void start() {
    s.start([](Pc& pc) { return runProgram(pc, screens()); });
  }
  void openRules() {
    start();
    s.press({keys::Right, keys::Enter});
  }
  void openTest(int kindItem, std::string_view number) {
    start();
    s.press(keys::Enter);
    for (int i = 1; i < kindItem; ++i) s.press(keys::Down);
    s.press(keys::Enter);
    s.type(number);
    s.press(keys::Enter);
  }
  // Every file as it was before the run.
  void expectFilesUntouched(const std::string& test, const std::string& raport, const std::string& rules) {
    EXPECT_EQ(s.readFile("TEST.TXT"), test);
    EXPECT_EQ(s.readFile("RAPORT"), raport);
    EXPECT_EQ(s.readFile("ZASADY.TXT"), rules);
  }
  bool generalErrorShown() const { return s.text(13, 30, 51) == "Brak miejsca w pamięci"; }
  bool numberEntryShown() const { return s.text(6, 22, 33) == "Testów jest " && s.screen().cursor().visible; }

  Scenario s;
};

// ---- The rules text ----

TEST_F(HostileData, ControlBytesAndEscapeSequencesInTheRulesShowAsPictures) {
  const std::string line = "A" + kTitleGrab + "B" + kClear + std::string("\x01\x7f\x00\x0a", 4) + "C";
  s.writeFile("ZASADY.TXT", line + "\r\n*\r\n");
  openRules();
  // Every byte has its own cell, shown as the PC shows the code; code 0 is a blank.
  EXPECT_EQ(s.text(3, 2, 22), "A←]0;pwned•B←[2J☺⌂ ◙C");
  EXPECT_EQ(s.screen().codes(3, 2, 22), line);
  EXPECT_EQ(s.text(24, 31, 50), "Esc - powrót do Menu");
  s.press(keys::Esc);
  EXPECT_TRUE(probe::mainScreenShown(s.screen()));
}

TEST_F(HostileData, NothingAfterAByte26IsShown) {
  const std::string rules =
      "pierwsza\r\n*\r\n\x1a"
      "ukryta strona\r\n*\r\n";
  s.writeFile("ZASADY.TXT", rules);
  openRules();
  EXPECT_EQ(s.text(3, 2, 9), "pierwsza");
  EXPECT_EQ(s.text(24, 31, 50), "Esc - powrót do Menu") << "the only page is the last one";
  s.press(Key::ch('x'));  // the last page stays
  EXPECT_EQ(s.text(3, 2, 9), "pierwsza");
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(s.text(row, 1, 80).find("ukryta"), std::string::npos) << row;
}

TEST_F(HostileData, ALineOfThreeHundredBytesIsCutAndNeverReachesColumn80) {
  std::string longLine;
  for (int i = 0; i < 300; ++i) longLine += static_cast<char>('a' + i % 26);
  s.writeFile("ZASADY.TXT", longLine + "\r\n*\r\n");
  openRules();
  EXPECT_EQ(s.screen().codes(3, 2, 79), longLine.substr(0, 78));
  // A line is at most 255 bytes; the rest of the record comes as the next line.
  EXPECT_EQ(s.screen().codes(4, 2, 46), longLine.substr(255));
  for (int row = 3; row <= 23; ++row) EXPECT_EQ(s.cell(row, 80).code, 0) << row;
}

TEST_F(HostileData, AnEmptyOrOnlyByte26RulesFileShowsNoPageAndEscLeaves) {
  for (const std::string& rules : {std::string(), std::string("\x1a"
                                                              "strona\r\n*\r\n")}) {
    Scenario fresh;
    fresh.writeFile("TEST.TXT", "");
    fresh.writeFile("RAPORT", "0\r\n");
    fresh.writeFile("ZASADY.TXT", rules);
    fresh.start([](Pc& pc) { return runProgram(pc, screens()); });
    fresh.press({keys::Right, keys::Enter});
    EXPECT_TRUE(probe::mainScreenShown(fresh.screen())) << "the screen stays as it was";
    fresh.press(keys::Esc);
    EXPECT_TRUE(probe::mainScreenShown(fresh.screen()));
    EXPECT_EQ(probe::highlightedItem(fresh.screen()), 1) << "a clean restart";
  }
}

// ---- The counter ----

struct CountCase {
  const char* name;
  std::string raport;
  const char* shownCount;  // as the number entry writes it, from column 34
  bool testOneFound;       // typing 1 shows the text of test 1
};

class AbsurdCount : public HostileData, public ::testing::WithParamInterface<CountCase> {};

TEST_P(AbsurdCount, IsShownAsANumberAndNeverBreaksTheSearch) {
  const CountCase& c = GetParam();
  s.writeFile("RAPORT", c.raport);
  start();
  s.press({keys::Enter, keys::Enter});
  ASSERT_TRUE(numberEntryShown());
  const std::string shown = c.shownCount;
  EXPECT_EQ(s.text(6, 34, 33 + static_cast<int>(shown.size())), shown);
  s.type("1");
  s.press(keys::Enter);
  if (c.testOneFound) {
    EXPECT_EQ(s.text(4, 5, 15), "Og_rek i _l");
  } else {
    EXPECT_TRUE(numberEntryShown()) << "no such test: the entry asks again";
  }
  s.press(keys::Esc);
  expectFilesUntouched(testFile({mz("Ogórek i ul")}), c.raport, "strona\r\n*\r\n");
}

INSTANTIATE_TEST_SUITE_P(Table, AbsurdCount,
                         ::testing::Values(CountCase{"Huge", "1e300\r\n", " 9223372036854775807 ", true},
                                           CountCase{"Negative", "-5\r\n", "-5 ", false},
                                           CountCase{"NotANumber", "abc\r\n", " 0 ", false},
                                           CountCase{"ElevenDigits", "99999999999\r\n", " 99999999999 ", true},
                                           CountCase{"HalfRoundsToEven", "0.5\r\n", " 0 ", false},
                                           CountCase{"BlanksAndJunkAfter", "  7  ,junk\r\n", " 7 ", true},
                                           CountCase{"ControlBytes", std::string("3\x1b[2J\x07\r\n"), " 3 ", true}),
                         caseName);

TEST_F(HostileData, AnAbsurdCountAndAMissingTestEndInTheNoGapsMessage) {
  s.writeFile("RAPORT", "99999999999\r\n");
  openTest(1, "5");
  s.press(keys::Enter);  // the text is not there: only ENTER goes on
  EXPECT_TRUE(probe::mainScreenShown(s.screen())) << "after the five-second message";
}

TEST_F(HostileData, AnEmptyCounterOrOneStartingWithByte26IsAnEndOfData) {
  for (const std::string& raport : {std::string(),
                                    std::string("\x1a"
                                                "5\r\n"),
                                    std::string("   ")}) {
    Scenario fresh;
    const std::string test = testFile({"tekst"});
    fresh.writeFile("TEST.TXT", test);
    fresh.writeFile("RAPORT", raport);
    fresh.writeFile("ZASADY.TXT", "");
    fresh.start([](Pc& pc) { return runProgram(pc, screens()); });
    fresh.press({keys::Enter, keys::Enter});
    EXPECT_EQ(fresh.text(13, 30, 51), "Brak miejsca w pamięci") << "error 62 has the general screen";
    fresh.press(Key::ch('x'));
    ASSERT_TRUE(fresh.ended());
    EXPECT_EQ(fresh.result().exitCode, 0);
    EXPECT_EQ(fresh.readFile("RAPORT"), raport);
    EXPECT_EQ(fresh.readFile("TEST.TXT"), test);
  }
}

// ---- The test collection ----

TEST_F(HostileData, ControlBytesInATestShowAsPicturesAndTheGapsStillWork) {
  const std::string line = mz("Ogórek") + kTitleGrab + kClear + " ul";
  s.writeFile("TEST.TXT", testFile({line}));
  openTest(1, "1");
  EXPECT_EQ(s.text(4, 5, 27), "Og_rek←]0;pwned•←[2J _l");
  s.press(keys::Enter);
  s.type("óu");
  EXPECT_EQ(s.text(4, 5, 27), "Ogórek←]0;pwned•←[2J ul");
  s.press(keys::Esc);
  EXPECT_TRUE(probe::mainScreenShown(s.screen()));
  EXPECT_EQ(s.readFile("TEST.TXT"), testFile({line}));
}

TEST_F(HostileData, TestsAfterAByte26AreNotThere) {
  const std::string test = testFile({"pierwszy u"}) + "\x1a" + testFile({"drugi u"}, 2);
  s.writeFile("TEST.TXT", test);
  s.writeFile("RAPORT", "2\r\n");
  openTest(1, "2");
  EXPECT_EQ(s.text(4, 5, 11), "       ") << "no text shown for test 2";
  s.press(keys::Enter);
  EXPECT_TRUE(probe::mainScreenShown(s.screen()));
  EXPECT_EQ(s.readFile("TEST.TXT"), test);
}

struct CutCase {
  const char* name;
  std::string collection;
};

class CutShort : public HostileData, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutShort, ARecordCutShortIsAnEndOfDataForTheHandler) {
  s.writeFile("TEST.TXT", GetParam().collection);
  openTest(1, "1");
  EXPECT_TRUE(generalErrorShown()) << "error 62";
  s.press(Key::ch('x'));
  ASSERT_TRUE(s.ended());
  EXPECT_EQ(s.result().exitCode, 0);
  expectFilesUntouched(GetParam().collection, "1\r\n", "strona\r\n*\r\n");
}

INSTANTIATE_TEST_SUITE_P(Table, CutShort,
                         ::testing::Values(CutCase{"TextWithoutItsClosingQuote", "1,\"@\"\r\n1,\"Og\xa2rek i"},
                                           CutCase{"ANumberWithoutItsText", "1,\"@\"\r\n1"},
                                           CutCase{"ACommaAndNothingElse", "1,\"@\"\r\n1,"},
                                           CutCase{"AStartMarkerCutShort", "1,\"@"}),
                         caseName);

TEST_F(HostileData, ATestLineOfThreeHundredBytesIsRefusedAsTooManyGaps) {
  const std::string collection = "1,\"@\"\r\n1,\"" + std::string(300, 'u') + "\"\r\n1,\"*\"\r\n";
  s.writeFile("TEST.TXT", collection);
  openTest(1, "1");
  EXPECT_TRUE(probe::mainScreenShown(s.screen())) << "after the five-second message";
  const std::vector<double> heard = s.frequencies();
  const std::vector<double> threeBeeps{800, 800, 800};
  EXPECT_NE(std::search(heard.begin(), heard.end(), threeBeeps.begin(), threeBeeps.end()), heard.end())
      << "the message's three beeps";
  EXPECT_EQ(s.readFile("TEST.TXT"), collection);
}

TEST_F(HostileData, AnEndlessTestIsShownUpToTheFramesLastRow) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 30; ++i) lines.push_back("linia " + std::to_string(i) + " u");
  s.writeFile("TEST.TXT", testFile(lines));
  openTest(1, "1");
  EXPECT_EQ(s.text(21, 5, 14), "linia 18 _");
  EXPECT_EQ(s.cell(22, 2).code, 200) << "the frame's bottom line stays";
  EXPECT_EQ(s.text(22, 5, 14).find("linia"), std::string::npos);
}

}  // namespace
}  // namespace lk
