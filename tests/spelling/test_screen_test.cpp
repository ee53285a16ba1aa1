// The spelling test as a pupil takes it: the kind box, the number entry, the text with its gaps, the
// answers, the hint, the solution and the result box, each from the main menu on.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Film.h"
#include "collection/Records.h"
#include "platform/testkit/Scenario.h"
#include "support/Cases.h"
#include "support/MainMenuProbe.h"
#include "support/ScreenPicture.h"
#include "support/SpellingData.h"
#include "support/SpellingProgram.h"

namespace lk {
namespace {

using testcases::PrintTo;

constexpr double kClick = 1900;
constexpr double kErrorBeep = 500;
constexpr double kBeep = 800;

using test::collectionOf;
using test::mz;
using test::spellingScreens;

// Twelve small tests of u/ó: test k reads «test k uczy».
std::vector<std::vector<std::string>> twelveTests() {
  std::vector<std::vector<std::string>> tests;
  for (int k = 1; k <= 12; ++k) tests.push_back({"test " + std::to_string(k) + " uczy"});
  return tests;
}

// The kind item (1..3) drawn in highlight colours, 0 when none, -1 when more than one.
int kindSelection(const Screen& s) {
  int found = 0;
  for (int k = 1; k <= 4; ++k) {
    const Cell& c = s.cell(7 + k, 27);
    if (c.foreground() == 0 && c.background() == 7) found = found ? -1 : k;
  }
  return found;
}

bool mainMenuBack(const Screen& s) { return probe::mainScreenShown(s) && probe::highlightedItem(s) == 1; }

std::string glyph(const Screen& s, int row, int col) { return s.glyphs(row, col, col); }

class SpellingScreen : public ::testing::Test {
 protected:
  void writeTests(const std::vector<std::vector<std::string>>& tests, std::optional<std::string> raport = {}) {
    s.writeFile("TEST.TXT", collectionOf(tests));
    s.writeFile("RAPORT", raport ? *raport : countBytes(static_cast<long long>(tests.size())));
  }
  // From the main menu: ENTER on its first item.
  void openKindBox() {
    s.start([](Pc& pc) { return runProgram(pc, spellingScreens()); });
    s.press(keys::Enter);
  }
  void openNumberEntry(int kindItem) {
    openKindBox();
    for (int i = 1; i < kindItem; ++i) s.press(keys::Down);
    s.press(keys::Enter);
  }
  void enterNumber(std::string_view typed) {
    s.type(typed);
    s.press(keys::Enter);
  }
  void openTest(int kindItem, std::string_view number) {
    openNumberEntry(kindItem);
    enterNumber(number);
  }
  bool numberEntryShown() const {
    return s.text(6, 22, 33) == "Testów jest " && s.screen().cursor().row == 6 && s.screen().cursor().col == 52 &&
           s.screen().cursor().visible;
  }
  Scenario s;
};

// ---------------------------------------------------------------------------------------------------
// The kind box

TEST_F(SpellingScreen, KindBoxIsDrawnOverTheMainScreen) {
  writeTests(twelveTests());
  s.start([](Pc& pc) { return runProgram(pc, spellingScreens()); });
  s.clearTones();
  s.press(keys::Enter);
  // The bar dimmed with its first item blinking, the box with a joint under its title and a shadow,
  // the first kind highlighted, and the status line for choices that run down.
  EXPECT_TRUE(shows(s.screen(), {1, 1}, R"(
╔═════════════════════════════TEST Z LEKSOTRONU════════════════════════════════╗
║   Wybór testu              Zasady pisowni           Aktualizacja  F1 - help  ║
╚══════════════════════════════════════════════════════════════════════════LKS═╝

                     ╔══════════════════════════════════╗
                     ║           Rodzaj testu           ║
                     ╠══════════════════════════════════╣
                     ║    1. pisownia wyrazów z u/ó     ║
                     ║    2. pisownia wyrazów z ch/h    ║
                     ║    3. pisownia wyrazów z rz/ż    ║
                     ║    4. powtórka twoich błędów     ║
                     ╚══════════════════════════════════╝










     Wybór: PgUp, PgDn, Home, End lub ↑, ↓, potwierdzenie ENTER, ESC - Menu

)",
                    R"(
ffffffffffffffffffffffffffffffWWWWWWWWWWWWWWWWWfffffffffffffffffffffffffffffffff
fffBBBBBBBBBBBBBffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff
fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffWWWff
................................................................................
.....................ffffffffffffffffffffffffffffffffffff.......................
.....................ffffffffffffWWWWWWWWWWWWffffffffffff##.....................
.....................ffffffffffffffffffffffffffffffffffff##.....................
.....................ffffhhhhhhhhhhhhhhhhhhhhhhhhhhhhffff##.....................
.....................ffffffffffffffffffffffffffffffffffff##.....................
.....................ffffffffffffffffffffffffffffffffffff##.....................
.....................ffffffffffffffffffffffffffffffffffff##.....................
.....................ffffffffffffffffffffffffffffffffffff##.....................
.......................####################################.....................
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
................................................................................
................................................................................)"));
  // The kinds keep their trailing blanks, and the box is blank (code 0) around them.
  EXPECT_EQ(s.text(8, 26, 53), " 1. pisownia wyrazów z u/ó  ");
  EXPECT_EQ(s.screen().codes(11, 23, 56), repeatChar(3, 0) + Text(" 4. powtórka twoich błędów "_mz) + repeatChar(4, 0));
  // One click: the first kind highlighted.
  EXPECT_EQ(s.frequencies(), std::vector<double>{kClick});
}

struct KindKeyCase {
  const char* name;
  std::vector<Key> before;
  Key key;
  int selection;
  std::vector<double> heard;
  bool pause;  // the short pause after the error beep
};

class KindBoxKeys : public SpellingScreen, public ::testing::WithParamInterface<KindKeyCase> {};

TEST_P(KindBoxKeys, MoveTheHighlightAsTheTableSays) {
  const KindKeyCase& c = GetParam();
  writeTests(twelveTests());
  openKindBox();
  for (Key k : c.before) s.press(k);
  s.clearTones();
  const Nanos before = s.now();
  s.press(c.key);
  EXPECT_EQ(kindSelection(s.screen()), c.selection);
  EXPECT_EQ(s.frequencies(), c.heard);
  EXPECT_EQ(s.now() - before >= static_cast<Nanos>(0.2e9), c.pause);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KindBoxKeys,
    ::testing::Values(KindKeyCase{"UpOnFirstWrapsToFourth", {}, keys::Up, 4, {kClick}, false},
                      KindKeyCase{"DownOnFourthWrapsToFirst", {keys::End}, keys::Down, 1, {kClick}, false},
                      KindKeyCase{"DownMovesOn", {}, keys::Down, 2, {kClick}, false},
                      KindKeyCase{"UpMovesBack", {keys::End}, keys::Up, 3, {kClick}, false},
                      KindKeyCase{"PgDnFromFirstGivesFourth", {}, keys::PgDn, 4, {kClick}, false},
                      KindKeyCase{"EndGivesFourth", {keys::Down}, keys::End, 4, {kClick}, false},
                      KindKeyCase{"PgUpFromFourthGivesFirst", {keys::End}, keys::PgUp, 1, {kClick}, false},
                      KindKeyCase{"HomeFromFourthGivesFirst", {keys::End}, keys::Home, 1, {kClick}, false},
                      KindKeyCase{"LetterBeepsAndPauses", {keys::Down}, Key::ch('a'), 2, {kErrorBeep}, true},
                      KindKeyCase{"DigitBeepsAndPauses", {}, Key::ch('2'), 1, {kErrorBeep}, true},
                      KindKeyCase{"SpaceBeeps", {}, keys::Space, 1, {kErrorBeep}, true},
                      KindKeyCase{"PolishLetterBeeps", {keys::End}, Key::ch(167), 4, {kErrorBeep}, true},
                      KindKeyCase{"QuestionMarkBeeps", {}, Key::ch('?'), 1, {kErrorBeep}, true},
                      KindKeyCase{"LeftDoesNothing", {keys::Down}, keys::Left, 2, {}, false},
                      KindKeyCase{"RightDoesNothing", {}, keys::Right, 1, {}, false},
                      KindKeyCase{"F1DoesNothing", {}, keys::F1, 1, {}, false}),
    caseName);

// ---------------------------------------------------------------------------------------------------
// A whole test of each kind

struct WholeCase {
  const char* name;
  int kindItem;
  const char* number;
  std::string shown;  // rows 2..4 from column 2, the text waiting for ENTER
  std::string shownColours;
  int firstGap;              // the column of the first gap
  std::vector<Key> answers;  // the keys typed while answering, F1 included
  std::string answered;      // row 4 from column 2 after the last answer
  std::string answeredColours;
};

// One test of each kind in one collection: u/ó is test 1, ch/h test 2, rz/ż test 3.
const std::vector<std::vector<std::string>> kThreeKinds = {{"Ósemka ułoży góry"}, {"Chleb i herbata"}, {"może trzy"}};

// Light red on blue: a letter corrected after a wrong one, a hint.
const Legend kTestInks = withInks({{'L', 12, 9}});

class WholeTest : public SpellingScreen, public ::testing::WithParamInterface<WholeCase> {};

TEST_P(WholeTest, FromTheKindBoxToTheResultBox) {
  const WholeCase& c = GetParam();
  writeTests(kThreeKinds);
  openNumberEntry(c.kindItem);
  // The question: the count between two blanks, the light grey field behind it.
  EXPECT_TRUE(shows(s.screen(), {5, 20}, R"(
┌───────────────────────────────────────┐
│ Testów jest  3  wybierz nr.:          │
└───────────────────────────────────────┘)",
                    R"(
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
WWYYYYYYYYYYYYYYYYYYYYYYYYYYYYhhhhhWWWWWW
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW)"));
  EXPECT_TRUE(numberEntryShown());
  EXPECT_EQ(s.screen().cursor().shapeStart, 4);

  s.clearTones();
  enterNumber(c.number);
  // The text with its gaps, the number and the kind on the frame, the status line; one error beep.
  EXPECT_TRUE(shows(s.screen(), {2, 2}, c.shown, c.shownColours));
  EXPECT_TRUE(shows(s.screen(), {25, 4}, "    Zmiana testu - SPACE      rozpoczęcie testu ENTER     ESC - Menu    ",
                    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"));
  EXPECT_EQ(s.frequencies(), std::vector<double>{kErrorBeep});
  EXPECT_FALSE(s.screen().cursor().visible);

  s.press(keys::Enter);
  // Answering: the help label on the frame, only "ESC - Menu" still bright on the status line.
  EXPECT_TRUE(shows(s.screen(), {22, 56}, "═════ F1/F2 - pomoc ══╝", "WWWWWYYYYYYYYYYYYYYYWWW"));
  EXPECT_TRUE(
      shows(s.screen(), {25, 4}, "", "ffffffffffffffffffffffffffffffffffffffffffffffffffffffWWWWWWWWWWWWWWWWWW"));
  EXPECT_EQ(s.screen().cursor().row, 4);
  EXPECT_EQ(s.screen().cursor().col, c.firstGap);
  EXPECT_TRUE(s.screen().cursor().visible);
  EXPECT_EQ(s.screen().cursor().shapeStart, 2);
  EXPECT_EQ(s.screen().cursor().shapeStop, 5);

  s.clearTones();
  for (Key k : c.answers) s.press(k);
  EXPECT_TRUE(shows(s.screen(), {4, 2}, c.answered, c.answeredColours, kTestInks));
  // The wrong letter beeped; the hint and the right letters made no sound; the box beeps as it opens
  // and once more as its wait begins. No tune: the test had a fault.
  EXPECT_EQ(s.frequencies(), (std::vector<double>{kBeep, kErrorBeep, kErrorBeep}));
  const char* resultBox = R"(
┌──────────────────────────────┐
│                              │
│     Zrobiłeś  1  błąd !      │
│     W tym  1  podpowiedź     │
└──────────────────────────────┘)";
  EXPECT_TRUE(shows(s.screen(), {10, 23}, resultBox, R"(
RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR
RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR
RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR
RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR
RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR)"));
  EXPECT_FALSE(s.screen().cursor().visible);

  // Only ESC leaves the box.
  s.clearTones();
  s.press({Key::ch('a'), keys::Enter, keys::Down});
  EXPECT_EQ(s.frequencies(), (std::vector<double>{kErrorBeep, kErrorBeep, kErrorBeep}));
  EXPECT_TRUE(shows(s.screen(), {10, 23}, resultBox));
  s.press(keys::Esc);
  EXPECT_TRUE(mainMenuBack(s.screen()));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Kinds, WholeTest,
    ::testing::Values(
        // «ó» for «Ó» is wrong: case matters.
        WholeCase{"UO", 1, "1", R"(
╔══ Test nr.: 1 ══════════════════════════════════ Pisownia wyrazów z u/ó ══╗
║                                                                           ║
║  _semka _łoży g_ry                                                        ║)",
                  R"(
WWWYYYYYYYYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYYYYYYYYYYYWWW
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW)",
                  5, {Key::ch(162), keys::F1, Key::ch('u'), Key::ch(162)},
                  "║  Ósemka ułoży góry                                                        ║",
                  "WWWLWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
        // The second underscore of the widened «h» stays after it is answered.
        WholeCase{"ChH", 2, "2", R"(
╔══ Test nr.: 2 ═════════════════════════════════ Pisownia wyrazów z ch/h ══╗
║                                                                           ║
║  __leb i __erbata                                                         ║)",
                  R"(
WWWYYYYYYYYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYYYYYYYYYYYYWWW
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW)",
                  5, {Key::ch('c'), keys::F1, Key::ch('h'), Key::ch('h')},
                  "║  Chleb i h_erbata                                                         ║",
                  "WWWLWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
        WholeCase{"RzZ", 3, "3", R"(
╔══ Test nr.: 3 ═════════════════════════════════ Pisownia wyrazów z rz/ż ══╗
║                                                                           ║
║  mo__e t__y                                                               ║)",
                  R"(
WWWYYYYYYYYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYYYYYYYYYYYYWWW
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW)",
                  7, {Key::ch(161), keys::F1, Key::ch('r'), Key::ch('z')},
                  "║  moż_e trzy                                                               ║",
                  "WWWWWLWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"}),
    caseName);
// clang-format on

TEST_F(SpellingScreen, AFaultlessTestPlaysTheTuneBeforeTheBox) {
  writeTests(kThreeKinds);
  openTest(3, "3");
  s.press(keys::Enter);
  s.clearTones();
  s.type("żrz");
  std::vector<double> f = s.frequencies();
  ASSERT_GE(f.size(), 3u);
  // The tune's notes first (the box's two error beeps behind them), the lowest B first.
  EXPECT_EQ(f.size(), 57u + 2u);
  EXPECT_NEAR(f.front(), 246.9, 1.0);
  EXPECT_EQ(f[f.size() - 1], kErrorBeep);
  EXPECT_EQ(f[f.size() - 2], kErrorBeep);
  for (std::size_t i = 0; i + 2 < f.size(); ++i) EXPECT_LT(f[i], kErrorBeep) << i;
  EXPECT_EQ(s.text(12, 28, 50), "Zrobiłeś  0  błędów !!!");
  EXPECT_EQ(s.screen().codes(13, 24, 53), repeatChar(30, 0));
  // ESC cuts off what is left of the tune.
  ASSERT_GT(s.tones().back().end, s.now());
  const Nanos esc = s.now();
  s.press(keys::Esc);
  EXPECT_TRUE(mainMenuBack(s.screen()));
  for (const ScheduledTone& t : s.sound().heard()) {
    if (t.frequency < kErrorBeep) {
      EXPECT_LE(t.end, esc);
    }
  }
}

// ---------------------------------------------------------------------------------------------------
// Keys while a gap waits

struct GapKeyCase {
  const char* name;
  Key key;
  bool taken;
};

class GapKeys : public SpellingScreen, public ::testing::WithParamInterface<GapKeyCase> {};

TEST_P(GapKeys, OnlyLettersAndEscapeAreTaken) {
  const GapKeyCase& c = GetParam();
  writeTests(kThreeKinds);
  openTest(2, "2");
  s.press(keys::Enter);
  s.clearTones();
  s.press(c.key);
  if (c.taken) {
    // A wrong letter: beeped, corrected in light red, and the next gap waits.
    EXPECT_EQ(s.frequencies(), std::vector<double>{kBeep});
    EXPECT_EQ(glyph(s.screen(), 4, 5), "C");
    EXPECT_TRUE(s.coloured(4, 5, 5, 12, 9));
    EXPECT_EQ(s.screen().cursor().col, 6);
  } else {
    EXPECT_TRUE(s.frequencies().empty());
    EXPECT_EQ(glyph(s.screen(), 4, 5), "_");
    EXPECT_EQ(s.screen().cursor().row, 4);
    EXPECT_EQ(s.screen().cursor().col, 5);
    EXPECT_TRUE(s.screen().cursor().visible);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GapKeys,
    ::testing::Values(GapKeyCase{"Digit", Key::ch('1'), false}, GapKeyCase{"Blank", keys::Space, false},
                      GapKeyCase{"Dot", Key::ch('.'), false}, GapKeyCase{"Enter", keys::Enter, false},
                      GapKeyCase{"Backspace", keys::Backspace, false}, GapKeyCase{"At64", Key::ch('@'), false},
                      GapKeyCase{"Bracket91", Key::ch('['), false}, GapKeyCase{"Backquote96", Key::ch('`'), false},
                      GapKeyCase{"Brace123", Key::ch('{'), false}, GapKeyCase{"Code128", Key::ch(128), false},
                      GapKeyCase{"Left", keys::Left, false}, GapKeyCase{"F3", keys::F3, false},
                      GapKeyCase{"CapitalA", Key::ch('A'), true}, GapKeyCase{"CapitalZ", Key::ch('Z'), true},
                      GapKeyCase{"SmallA", Key::ch('a'), true}, GapKeyCase{"SmallZ", Key::ch('z'), true},
                      GapKeyCase{"Code129", Key::ch(129), true}, GapKeyCase{"Code255", Key::ch(255), true}),
    caseName);

TEST_F(SpellingScreen, KeysOtherThanEnterSpaceAndEscapeBeepWhileTheTextWaits) {
  writeTests(kThreeKinds);
  openTest(1, "1");
  s.clearTones();
  s.press({Key::ch('a'), Key::ch('1'), keys::F1, keys::F2, keys::Down});
  EXPECT_EQ(s.frequencies(), std::vector<double>(5, kErrorBeep));
  EXPECT_EQ(s.text(4, 5, 21), "_semka _łoży g_ry");
  EXPECT_TRUE(s.text(22, 61, 75) != " F1/F2 - pomoc ");
}

// ---------------------------------------------------------------------------------------------------
// Hint and solution

TEST_F(SpellingScreen, TwoHintsOnOneGapCountTwice) {
  writeTests(kThreeKinds);
  openTest(2, "2");
  s.press(keys::Enter);
  s.press({keys::F1, keys::F1});
  // The frame line is whole again and the cursor is back on the gap.
  EXPECT_EQ(s.screen().codes(2, 35, 38), repeatChar(4, 205));
  EXPECT_EQ(s.screen().cursor().col, 5);
  EXPECT_TRUE(s.screen().cursor().visible);
  s.type("Chh");
  EXPECT_EQ(s.text(12, 28, 50), "Zrobiłeś  0  błędów !!!");
  EXPECT_EQ(s.text(13, 29, 49), "W tym  2  podpowiedzi");
}

// Some terminals keep F1 for their own help: a question mark asks for the hint instead.
TEST_F(SpellingScreen, AQuestionMarkAtAGapIsAHint) {
  writeTests(kThreeKinds);
  openTest(2, "2");
  s.press(keys::Enter);
  s.clearTones();
  s.press(Key::ch('?'));
  // Shown for its second and gone again; the gap still waits, with nothing heard.
  EXPECT_TRUE(s.frequencies().empty());
  EXPECT_TRUE(shows(s.screen(), {2, 33}, "═════", "WWWWW"));
  EXPECT_TRUE(shows(s.screen(), {4, 5}, "__leb"));
  EXPECT_EQ(s.screen().cursor().col, 5);
  EXPECT_TRUE(s.screen().cursor().visible);
  s.type("Chh");
  EXPECT_TRUE(shows(s.screen(), {12, 28}, "Zrobiłeś  0  błędów !!!\n W tym  1  podpowiedź"));
}

TEST_F(SpellingScreen, F2MidTestShowsEveryAnswerInWhiteAndOnlyEscapeLeaves) {
  writeTests(kThreeKinds);
  openTest(3, "3");
  s.press(keys::Enter);
  s.press(Key::ch('z'));  // wrong: «ż» is corrected in light red
  ASSERT_TRUE(s.coloured(4, 7, 7, 12, 9));
  s.press(keys::F2);
  EXPECT_EQ(s.text(4, 5, 14), "moż_e trzy");
  EXPECT_TRUE(s.coloured(4, 5, 14, 15, 9));
  EXPECT_EQ(s.screen().codes(22, 61, 75), repeatChar(15, 205));
  EXPECT_FALSE(s.screen().cursor().visible);
  s.clearTones();
  s.press({Key::ch('r'), keys::F1, keys::F2, keys::Enter});
  EXPECT_EQ(s.frequencies(), std::vector<double>(4, kErrorBeep));
  // No result box follows the solution.
  EXPECT_EQ(s.text(12, 28, 36), "         ");
  s.press(keys::Esc);
  EXPECT_TRUE(mainMenuBack(s.screen()));
}

TEST_F(SpellingScreen, AQuestionMarkInTheResultBoxIsAHintWithoutABeepUntilTheSolution) {
  writeTests(kThreeKinds);
  openTest(2, "2");
  s.press(keys::Enter);
  s.type("Chh");
  s.clearTones();
  s.press(Key::ch('?'));  // the hint of the last gap: counted, the box not redrawn
  EXPECT_TRUE(s.frequencies().empty());
  EXPECT_EQ(s.screen().cursor().col, 13);
  EXPECT_TRUE(s.screen().cursor().visible);
  EXPECT_TRUE(shows(s.screen(), {12, 24}, R"(
    Zrobiłeś  0  błędów !!!
)"));
  // After the solution F1 has no meaning, and neither has the question mark.
  s.press(keys::F2);
  s.clearTones();
  s.press(Key::ch('?'));
  EXPECT_EQ(s.frequencies(), std::vector<double>{kErrorBeep});
  s.press(keys::Esc);
  EXPECT_TRUE(mainMenuBack(s.screen()));
}

TEST_F(SpellingScreen, AQuestionMarkInTheNumberFieldIsACharacter) {
  writeTests(twelveTests());
  openNumberEntry(1);
  s.clearTones();
  s.type("?");
  EXPECT_TRUE(shows(s.screen(), {6, 50}, ": ?   ", "Yhhhhh"));
  EXPECT_TRUE(s.frequencies().empty());
  // It is kept as typed: the entry does not begin with a number, so it counts as 0.
  s.press(keys::Enter);
  EXPECT_TRUE(mainMenuBack(s.screen()));
}

TEST_F(SpellingScreen, TheResultBoxKeepsTheHintAndTheSolution) {
  writeTests(kThreeKinds);
  openTest(2, "2");
  s.press(keys::Enter);
  s.type("Chh");
  s.press(keys::F1);  // the hint of the last gap: counted, the box not redrawn
  EXPECT_EQ(s.text(13, 29, 48), "                    ");
  EXPECT_EQ(s.screen().cursor().col, 13);
  EXPECT_TRUE(s.screen().cursor().visible);
  s.press(keys::F2);
  EXPECT_EQ(s.screen().codes(22, 61, 75), repeatChar(15, 205));
  s.clearTones();
  s.press(Key::ch('x'));
  EXPECT_EQ(s.frequencies(), std::vector<double>{kErrorBeep});
  s.press(keys::Esc);
  EXPECT_TRUE(mainMenuBack(s.screen()));
}

// ---------------------------------------------------------------------------------------------------
// ESC at each stage

struct EscCase {
  const char* name;
  std::vector<Key> keys;  // from the kind box on
};

class EscapeAtEachStage : public SpellingScreen, public ::testing::WithParamInterface<EscCase> {};

TEST_P(EscapeAtEachStage, ReturnsToTheMainMenu) {
  writeTests(kThreeKinds);
  openKindBox();
  for (Key k : GetParam().keys) s.press(k);
  ASSERT_FALSE(mainMenuBack(s.screen()));
  s.press(keys::Esc);
  EXPECT_TRUE(mainMenuBack(s.screen()));
  EXPECT_EQ(s.pc().disk.openCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EscapeAtEachStage,
    ::testing::Values(
        EscCase{"KindBox", {keys::Down}}, EscCase{"TextShown", {keys::Down, keys::Enter, Key::ch('2'), keys::Enter}},
        EscCase{"Answering", {keys::Down, keys::Enter, Key::ch('2'), keys::Enter, keys::Enter, Key::ch('C')}},
        EscCase{"AfterAHint", {keys::Down, keys::Enter, Key::ch('2'), keys::Enter, keys::Enter, keys::F1}},
        EscCase{"ResultBox",
                {keys::Down, keys::Enter, Key::ch('2'), keys::Enter, keys::Enter, Key::ch('C'), Key::ch('h'),
                 Key::ch('x')}},
        EscCase{"Solution", {keys::Down, keys::Enter, Key::ch('2'), keys::Enter, keys::Enter, keys::F2}},
        EscCase{"NoTextShown", {keys::Enter, Key::ch('-'), Key::ch('1'), keys::Enter}},
        EscCase{"AfterAnotherTest", {keys::Enter, Key::ch('1'), keys::Enter, keys::Space, Key::ch('2'), keys::Enter}}),
    caseName);

TEST_F(SpellingScreen, EscapeWhileTypingTheNumberEmptiesTheField) {
  writeTests(twelveTests());
  openNumberEntry(1);
  s.type("12");
  s.press(keys::Esc);
  EXPECT_EQ(s.screen().codes(6, 52, 53), repeatChar(2, 0));
  EXPECT_TRUE(numberEntryShown());
  enterNumber("4");
  EXPECT_EQ(s.text(4, 5, 15), "test 4 _czy");
}

// ---------------------------------------------------------------------------------------------------
// The number entry

enum class Outcome { MainMenu, Shown, NoText, TooBig };

struct NumberCase {
  const char* name;
  std::string raport;
  std::string typed;
  Outcome outcome;
  int test = 0;  // the test shown
};

class NumberEntry : public SpellingScreen, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberEntry, LeadsWhereTheNumberSays) {
  const NumberCase& c = GetParam();
  writeTests(twelveTests(), c.raport);
  openNumberEntry(1);
  s.clearTones();
  enterNumber(c.typed);
  switch (c.outcome) {
    case Outcome::MainMenu: EXPECT_TRUE(mainMenuBack(s.screen())); break;
    case Outcome::Shown: {
      const std::string n = std::to_string(c.test);
      EXPECT_EQ(s.text(4, 5, 14 + static_cast<int>(n.size())), "test " + n + " _czy");
      EXPECT_EQ(s.text(2, 15, 16 + static_cast<int>(n.size())), " " + n + " ");
      break;
    }
    case Outcome::NoText:
      // No text and no title; every key but ENTER and ESC beeps.
      EXPECT_EQ(s.screen().codes(4, 3, 77), repeatChar(75, 0));
      EXPECT_EQ(s.screen().codes(2, 3, 77), repeatChar(75, 205));
      EXPECT_EQ(s.frequencies(), std::vector<double>{kErrorBeep});
      s.clearTones();
      s.press({keys::Space, Key::ch('a'), keys::F2});
      EXPECT_EQ(s.frequencies(), std::vector<double>(3, kErrorBeep));
      // ENTER: the message that this is no test for this spelling, then the main menu.
      s.clearTones();
      s.press(keys::Enter);
      EXPECT_EQ(s.frequencies(), (std::vector<double>{kErrorBeep, kBeep, kBeep, kBeep, kClick}));
      EXPECT_TRUE(mainMenuBack(s.screen()));
      break;
    case Outcome::TooBig:
      // The message has come and gone (it stays two seconds); the entry asks again.
      EXPECT_EQ(s.frequencies(), (std::vector<double>{kErrorBeep, kErrorBeep}));
      EXPECT_TRUE(numberEntryShown());
      EXPECT_EQ(s.screen().codes(14, 27, 54), repeatChar(28, 0));
      EXPECT_EQ(s.text(6, 51, 55), "     ");
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, NumberEntry,
                         ::testing::Values(NumberCase{"Three", "12\r\n", "3", Outcome::Shown, 3},
                                           NumberCase{"Twelve", "12\r\n", "12", Outcome::Shown, 12},
                                           NumberCase{"ThirteenOfTwelve", "12\r\n", "13", Outcome::TooBig},
                                           NumberCase{"Zero", "12\r\n", "0", Outcome::MainMenu},
                                           NumberCase{"Empty", "12\r\n", "", Outcome::MainMenu},
                                           NumberCase{"Letters", "12\r\n", "abc", Outcome::MainMenu},
                                           NumberCase{"DigitThenLetter", "12\r\n", "3x", Outcome::Shown, 3},
                                           NumberCase{"LeadingBlanks", "12\r\n", "  7", Outcome::Shown, 7},
                                           NumberCase{"HalfRoundsToEven", "12\r\n", "2.5", Outcome::Shown, 2},
                                           NumberCase{"MinusOne", "12\r\n", "-1", Outcome::NoText},
                                           NumberCase{"FarAboveTheWordRange", "12\r\n", "99999", Outcome::TooBig},
                                           NumberCase{"FarBelowTheWordRange", "12\r\n", "-99999", Outcome::NoText},
                                           NumberCase{"Huge", "12\r\n", "1e300", Outcome::TooBig},
                                           // Whatever the counter file holds, the screen goes on.
                                           NumberCase{"AbsurdCount", "1e30\r\n", "5", Outcome::Shown, 5},
                                           NumberCase{"AbsurdCountAndNumber", "1e30\r\n", "99999", Outcome::NoText},
                                           NumberCase{"NegativeCount", "-3\r\n", "1", Outcome::TooBig},
                                           NumberCase{"FractionalCount", "2.5\r\n", "3", Outcome::TooBig}),
                         caseName);

TEST_F(SpellingScreen, SpaceAsksForAnotherTestWithTheCountReadAtTheStart) {
  writeTests(twelveTests());
  openTest(1, "5");
  ASSERT_EQ(s.text(4, 5, 15), "test 5 _czy");
  s.writeFile("RAPORT", countBytes(20));  // read only once per visit of the test screen
  s.press(keys::Space);
  // The frame is blank again and the status line stands dimmed on row 25.
  EXPECT_EQ(s.screen().codes(4, 3, 77), repeatChar(75, 0));
  EXPECT_EQ(s.screen().codes(2, 3, 77).substr(0, 10), repeatChar(10, 205));
  EXPECT_EQ(s.text(25, 4, 75), "    Zmiana testu - SPACE      rozpoczęcie testu ENTER     ESC - Menu    ");
  EXPECT_TRUE(s.coloured(25, 4, 75, 7, 9));
  EXPECT_TRUE(numberEntryShown());
  EXPECT_EQ(s.text(6, 22, 50), "Testów jest  12  wybierz nr.:");
  // An earlier test is found again: the search starts from the beginning.
  enterNumber("3");
  EXPECT_EQ(s.text(4, 5, 15), "test 3 _czy");
  EXPECT_EQ(s.text(2, 5, 17), " Test nr.: 3 ");
  s.press(keys::Enter);
  s.press(Key::ch('u'));
  EXPECT_EQ(s.text(12, 28, 50), "Zrobiłeś  0  błędów !!!");
}

// ---------------------------------------------------------------------------------------------------
// The test text

TEST_F(SpellingScreen, ALineStartingWithAStarIsNoEndMarker) {
  // Whatever the width of the number, only the record whose text is "*" ends a test.
  std::vector<std::vector<std::string>> tests(10, std::vector<std::string>{"zwykły"});
  tests[0] = {"*u", "druga u"};
  tests[9] = {"**u", "***u", "ostatnia u"};
  writeTests(tests);
  openTest(1, "1");
  EXPECT_EQ(s.text(4, 5, 6), "*_");
  EXPECT_EQ(s.text(5, 5, 11), "dr_ga _");
  s.press(keys::Space);
  enterNumber("10");
  EXPECT_EQ(s.text(4, 5, 7), "**_");
  EXPECT_EQ(s.text(5, 5, 8), "***_");
  EXPECT_EQ(s.text(6, 5, 14), "ostatnia _");
  EXPECT_EQ(s.text(7, 5, 14), "          ");
  s.press(keys::Enter);
  s.type("uUu");
  EXPECT_EQ(s.text(12, 29, 47), "Zrobiłeś  1  błąd !");
}

TEST_F(SpellingScreen, TestsNumberedFromAThousandOnAreFound) {
  std::vector<std::vector<std::string>> tests(1001, std::vector<std::string>{"inny"});
  tests[999] = {"tysięczny u"};
  tests[1000] = {"następny"};
  writeTests(tests);
  openTest(1, "1000");
  EXPECT_EQ(s.text(4, 5, 15), "tysięczny _");
  EXPECT_EQ(s.text(5, 5, 12), "        ");
  EXPECT_EQ(s.text(2, 5, 20), " Test nr.: 1000 ");
}

TEST_F(SpellingScreen, ATextOfMoreThanEighteenLinesShowsItsFirstEighteen) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 20; ++i) lines.push_back("wiersz " + std::to_string(i) + " u");
  writeTests({lines});
  openTest(1, "1");
  EXPECT_EQ(s.text(4, 5, 15), "wiersz 1 _ ");
  EXPECT_EQ(s.text(21, 5, 16), "wiersz 18 _ ");
  // The frame's bottom line stays whole.
  EXPECT_EQ(s.screen().codes(22, 2, 78), chr(200) + repeatChar(75, 205) + chr(188));
  s.press(keys::Enter);
  s.type(std::string(18, 'u'));
  EXPECT_EQ(s.text(12, 28, 50), "Zrobiłeś  0  błędów !!!");
}

TEST_F(SpellingScreen, ATestCutShortByTheEndOfTheFileIsShownToItsLastLine) {
  s.writeFile("TEST.TXT", recordBytes(1, "@") + recordBytes(1, "raz u") + recordBytes(1, "dwa u"));
  s.writeFile("RAPORT", countBytes(1));
  openTest(1, "1");
  EXPECT_EQ(s.text(4, 5, 9), "raz _");
  EXPECT_EQ(s.text(5, 5, 9), "dwa _");
}

TEST_F(SpellingScreen, AnEmptyTestHasNoGaps) {
  writeTests({{}, {"u"}});
  openTest(1, "1");
  EXPECT_EQ(s.screen().codes(4, 3, 77), repeatChar(75, 0));
  s.clearTones();
  s.press(keys::Enter);
  EXPECT_EQ(s.frequencies(), (std::vector<double>{kErrorBeep, kBeep, kBeep, kBeep, kClick}));
  EXPECT_TRUE(mainMenuBack(s.screen()));
}

TEST_F(SpellingScreen, AMissingCounterFileGoesToTheFileErrorHandler) {
  s.writeFile("TEST.TXT", collectionOf(kThreeKinds));
  openNumberEntry(1);
  EXPECT_EQ(s.pc().lastError(), 53);
  EXPECT_TRUE(mainMenuBack(s.screen()));
  EXPECT_EQ(s.pc().disk.openCount(), 0);
}

// ---------------------------------------------------------------------------------------------------
// What stands on the screen only for a while, filmed.

class Filmed : public ::testing::Test {
 protected:
  void writeTests(const std::vector<std::vector<std::string>>& tests, long long count) {
    std::ofstream(f.dir() / "TEST.TXT", std::ios::binary) << collectionOf(tests);
    std::ofstream(f.dir() / "RAPORT", std::ios::binary) << countBytes(count);
  }
  // Main menu, the kind item, the number: the script up to the text shown.
  static std::deque<Press> upToText(int kindItem, std::string_view number) {
    std::deque<Press> keys{{keys::Enter}};
    for (int i = 1; i < kindItem; ++i) keys.push_back({keys::Down});
    keys.push_back({keys::Enter});
    for (char c : number) keys.push_back({Key::ch(c)});
    keys.push_back({keys::Enter});
    return keys;
  }
  EndProgram run(std::deque<Press> keys) {
    return f.run([](Pc& pc) { return runProgram(pc, spellingScreens()); }, std::move(keys));
  }
  film::Film f;
};

TEST_F(Filmed, AWrongLetterBlinksTwoSecondsThenTheRightOneStandsInLightRed) {
  writeTests(kThreeKinds, 3);
  auto keys = upToText(2, "2");
  keys.push_back({keys::Enter});
  keys.push_back({Key::ch('c')});
  run(keys);
  auto blinking = [](const Screen& s) {
    return s.glyphs(4, 5, 5) == "c" && s.cell(4, 5).blinking() && s.cell(4, 5).foreground() == 15 &&
           s.cell(4, 5).background() == 1 && !s.cursor().visible;
  };
  ASSERT_TRUE(f.find(blinking));
  EXPECT_NEAR(f.secondsWhile(blinking), 2.0, 0.06);
  const Screen& end = f.finalScreen();
  EXPECT_EQ(end.glyphs(4, 5, 5), "C");
  EXPECT_EQ(end.cell(4, 5).foreground(), 12);
  EXPECT_FALSE(end.cell(4, 5).blinking());
  EXPECT_EQ(end.cursor().col, 6);
}

struct HintKeyCase {
  const char* name;
  Key key;
};

class FilmedHint : public Filmed, public ::testing::WithParamInterface<HintKeyCase> {};

TEST_P(FilmedHint, ShowsTheLetterOnTheFrameForOneSecond) {
  writeTests(kThreeKinds, 3);
  auto keys = upToText(2, "2");
  keys.push_back({keys::Enter});
  keys.push_back({Key::ch('C')});
  keys.push_back({GetParam().key});
  run(keys);
  auto hint = [](const Screen& s) { return shows(s, {2, 34}, "═ h ═", "WLLLW", kTestInks); };
  ASSERT_TRUE(f.find(hint));
  EXPECT_NEAR(f.secondsWhile(hint), 1.0, 0.06);
  EXPECT_TRUE(shows(f.finalScreen(), {2, 34}, "═════", "WWWWW"));
}

// `?` stands in for F1 as soon as it is typed, so during a correction too it hints the gap being
// corrected, not the next one.
TEST_P(FilmedHint, DuringTheCorrectionShowsTheLetterOfTheGapBeingCorrected) {
  writeTests(kThreeKinds, 3);
  auto keys = upToText(2, "2");
  keys.push_back({keys::Enter});
  keys.push_back({Key::ch('c')});
  keys.push_back(during(GetParam().key));
  run(keys);
  ASSERT_TRUE(f.find([](const Screen& s) { return s.glyphs(2, 35, 37) == " C " && s.cell(4, 5).blinking(); }));
  // The correction still takes its two seconds, and the next gap waits.
  EXPECT_EQ(f.finalScreen().glyphs(4, 5, 5), "C");
  EXPECT_EQ(f.finalScreen().cursor().col, 6);
}

INSTANTIATE_TEST_SUITE_P(Keys, FilmedHint,
                         ::testing::Values(HintKeyCase{"F1", keys::F1}, HintKeyCase{"QuestionMark", Key::ch('?')}),
                         caseName);

TEST_F(Filmed, ANumberAboveTheCountIsToldForTwoSeconds) {
  writeTests(twelveTests(), 12);
  auto keys = upToText(1, "13");
  keys.push_back({Key::ch('2')});
  keys.push_back({keys::Enter});
  run(keys);
  auto message = [](const Screen& s) {
    return s.glyphs(14, 27, 54) == "Nie ma testu o tym numerze !" && s.cell(14, 27).background() == 4;
  };
  ASSERT_TRUE(f.find(message));
  EXPECT_NEAR(f.secondsWhile(message), 2.0, 0.06);
  // Then the entry asks again, and takes a number that is there.
  EXPECT_EQ(f.finalScreen().glyphs(14, 27, 54), std::string(28, ' '));
  EXPECT_EQ(f.finalScreen().glyphs(4, 5, 15), "test 2 _czy");
}

struct FailureCase {
  const char* name;
  int kindItem;
  std::vector<std::string> lines;
  bool pressEnter;                                   // the failure comes when answering starts
  std::vector<std::pair<int, std::string>> message;  // rows 11..13: column, text
  int linesShown;                                    // text lines on the screen while the message stands
};

class FilmedFailure : public Filmed, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FilmedFailure, StandsFiveSecondsThenTheMainMenu) {
  const FailureCase& c = GetParam();
  writeTests({c.lines}, 1);
  auto keys = upToText(c.kindItem, "1");
  if (c.pressEnter) keys.push_back({keys::Enter});
  run(keys);
  auto shown = [&c](const Screen& s) {
    for (int i = 0; i < 3; ++i) {
      auto [col, text] = c.message[static_cast<std::size_t>(i)];
      if (s.glyphs(11 + i, col, col + static_cast<int>(fromUtf8(text).text.size()) - 1) != text) return false;
    }
    return s.cell(11, 26).background() == 4;
  };
  auto at = f.find(shown);
  ASSERT_TRUE(at);
  EXPECT_NEAR(f.secondsWhile(shown), 5.0, 0.06);
  const Screen& scr = f.frames()[*at].screen;
  EXPECT_EQ(scr.glyphs(25, 4, 75), "    Zmiana testu - SPACE      rozpoczęcie testu ENTER     ESC - Menu    ");
  EXPECT_EQ(scr.cell(25, 4).foreground(), 7);
  EXPECT_FALSE(scr.cursor().visible);
  for (int i = 0; i < c.linesShown; ++i) EXPECT_NE(scr.codes(4 + i, 5, 5), chr(0)) << "line " << i + 1;
  EXPECT_EQ(scr.codes(4 + c.linesShown, 5, 5), chr(0));
  EXPECT_TRUE(mainMenuBack(f.finalScreen()));
  // Three beeps after the box's own error beep.
  std::vector<double> tail;
  for (const ScheduledTone& t : f.sound.entries())
    if (t.frequency > 0) tail.push_back(t.frequency);
  ASSERT_GE(tail.size(), 5u);
  EXPECT_EQ(std::vector<double>(tail.end() - 5, tail.end() - 1),
            (std::vector<double>{kErrorBeep, kBeep, kBeep, kBeep}));
}

std::string hLine(int count) {
  std::string s(68, 'a');
  for (int i = 0; i < count; ++i) s[static_cast<std::size_t>(i * 10)] = 'h';
  return s;
}

const std::vector<std::pair<int, std::string>> kTooMany = {
    {27, "Zbyt dużo niewiadomych liter"}, {33, "dla tej pisowni."}, {27, "Zmień rodzaj lub numer testu"}};
const std::vector<std::pair<int, std::string>> kNoGaps = {
    {29, "To nie jest test dla tej"}, {29, "        pisowni"}, {27, "Zmień numer lub rodzaj testu"}};

INSTANTIATE_TEST_SUITE_P(
    Table, FilmedFailure,
    ::testing::Values(FailureCase{"FiveWidenedGapsInALongLine", 2, {"krótki h", hLine(5), "dalej"}, false, kTooMany, 1},
                      FailureCase{"MoreThanTwoHundredGaps",
                                  1,
                                  {std::string(68, 'u'), std::string(68, 'u'), std::string(65, 'u')},
                                  false,
                                  kTooMany,
                                  2},
                      FailureCase{"ALineTooLongForTheFrame", 1, {std::string(73, 'a')}, false, kTooMany, 0},
                      FailureCase{"NoLetterOfTheKind", 2, {"tekst bez liter"}, true, kNoGaps, 1}),
    caseName);

TEST_F(SpellingScreen, FourWidenedGapsInALongLineAreShown) {
  writeTests({{hLine(4)}});
  openTest(2, "1");
  EXPECT_EQ(s.text(4, 5, 76).size(), 72u);
  EXPECT_EQ(s.text(4, 5, 7), "__a");
  EXPECT_EQ(s.text(4, 75, 76), "aa");
}

TEST_F(SpellingScreen, ExactlyTwoHundredGapsAreTaken) {
  writeTests({{std::string(68, 'u'), std::string(68, 'u'), std::string(64, 'u')}});
  openTest(1, "1");
  EXPECT_EQ(s.text(5, 5, 72), std::string(68, '_'));
  EXPECT_EQ(s.text(6, 5, 68), std::string(64, '_'));
  s.press(keys::Enter);
  s.type(std::string(199, 'u'));
  ASSERT_EQ(s.screen().cursor().col, 68);
  s.press(Key::ch('U'));
  EXPECT_EQ(s.text(12, 29, 47), "Zrobiłeś  1  błąd !");
}

}  // namespace
}  // namespace lk
