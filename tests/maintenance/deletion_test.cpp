// The test deletion as a user meets it: the screen, the number entry and its checks, the question,
// and the collection afterwards, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MaintenanceRig.h"
#include "maintenance/Maintenance.h"
#include "support/Cases.h"
#include "support/ScreenPicture.h"

namespace lk::test {
namespace {

using testcases::PrintTo;

const std::string kTest1 = testRecords(1, {"Ala ma kota."});
const std::string kTest2 = testRecords(2, {"Kot ma Ale,", "a pies ma budę."});
const std::string kTest3 = testRecords(3, {"Żółw."});

class DeletionTest : public ::testing::Test {
 protected:
  void openDeletion(const std::string& collection, const std::string& counter) {
    rig.files(collection, counter);
    rig.openUpdateMenu();
    s.press(Key::ch('u'));
  }
  void enterNumber(std::string_view typed) {
    for (char c : typed) s.press(Key::ch(static_cast<unsigned char>(c)));
    s.press(keys::Enter);
  }
  bool questionShown() const {
    return s.text(14, 29, 48) == "Czy napewno usunąć  " && s.coloured(14, 29, 48, 15, 4) &&
           s.text(14, 49, 51) == " N " && s.coloured(14, 49, 51, 16, 7);
  }

  MaintenanceRig rig;
  Scenario& s = rig.s;
};

TEST_F(DeletionTest, ScreenAsksForTheNumber) {
  rig.files(kTest1, count(1));
  rig.openUpdateMenu();
  s.clearTones();
  s.press(Key::ch('u'));
  const Screen& scr = s.screen();
  EXPECT_EQ(s.frequencies(), std::vector<double>{kClickHz});
  // The dimmed bar with this screen's own name written over it, blinking; the update menu's list
  // gone; the box with the question and the light grey field; the status line dimmed.
  EXPECT_TRUE(shows(scr, {1, 1}, R"(
╔═════════════════════════════TEST Z LEKSOTRONU════════════════════════════════╗
║   Wybór testu              Zasady pisowni       Usuwanie testu    F1 - help  ║
╚══════════════════════════════════════════════════════════════════════════LKS═╝

                   ┌───────────────────────────────────────┐
                   │ Podaj numer testu do usunięcia:       │
                   └───────────────────────────────────────┘















     Wybór: PgUp, PgDn, Home, End lub ↑, ↓, potwierdzenie ENTER, ESC - Menu

)",
                    R"(
ffffffffffffffffffffffffffffffWWWWWWWWWWWWWWWWWfffffffffffffffffffffffffffffffff
fffffffffffffffffffffffffffffffffffffffffffffffffBBBBBBBBBBBBBBBBBffffffffffffff
fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffWWWff
................................................................................
...................fffffffffffffffffffffffffffffffffffffffff....................
...................ffWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWhhhhhff....................
...................fffffffffffffffffffffffffffffffffffffffff....................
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
.ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff.
................................................................................
................................................................................)"));
  EXPECT_EQ(scr.codes(4, 50, 69), repeatChar(20, 0));
  EXPECT_EQ(std::make_pair(scr.cursor().row, scr.cursor().col), std::make_pair(6, 55));
  EXPECT_TRUE(scr.cursor().visible);
  s.press({Key::ch('1'), Key::ch('2')});
  EXPECT_TRUE(shows(scr, {6, 54}, " 12  ", "hhhhh"));
}

struct DeleteCase {
  const char* name;
  std::string collection;
  std::string counter;
  std::string typed;
  bool asked;                 // else the screen is left before the question
  std::vector<double> heard;  // from ENTER on the number on, when not asked
  std::string after;          // TEST.TXT after T
  std::string counterAfter;
};

class DeletionCases : public DeletionTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeletionCases, LeaveTheCollectionAsTheTableSays) {
  const DeleteCase& c = GetParam();
  openDeletion(c.collection, c.counter);
  s.clearTones();
  enterNumber(c.typed);
  if (!c.asked) {
    EXPECT_TRUE(rig.inMainMenu());
    EXPECT_EQ(s.frequencies(), c.heard);
    EXPECT_EQ(s.readFile("TEST.TXT"), c.collection);
    EXPECT_EQ(s.readFile("RAPORT"), c.counter);
    EXPECT_FALSE(s.ended());
    return;
  }
  ASSERT_TRUE(questionShown());
  s.press(Key::ch('T'));
  EXPECT_TRUE(rig.inMainMenu());
  EXPECT_EQ(s.readFile("TEST.TXT"), c.after);
  EXPECT_EQ(s.readFile("RAPORT"), c.counterAfter);
  EXPECT_THAT(saveLeftovers(s.dir()), IsEmpty());
}

const std::string kThree = kTest1 + kTest2 + kTest3;
const std::vector<double> kMessageBeeps{kErrorBeepHz, kErrorBeepHz};
// What a way out before the question sounds: the message, if any, then the main menu's click.
const std::vector<double> kBackToMenu{kClickHz};
const std::vector<double> kMessageThenMenu{kErrorBeepHz, kErrorBeepHz, kClickHz};

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, DeletionCases,
    ::testing::Values(
        // clang-format off
        DeleteCase{"First", kThree, count(3), "1", true, {},
                   testRecords(1, {"Kot ma Ale,", "a pies ma budę."}) + testRecords(2, {"Żółw."}), count(2)},
        // clang-format on
        DeleteCase{"Middle", kThree, count(3), "2", true, {}, kTest1 + testRecords(2, {"Żółw."}), count(2)},
        DeleteCase{"Last", kThree, count(3), "3", true, {}, kTest1 + kTest2, count(2)},
        DeleteCase{"TheOnlyOne", kTest1, count(1), "1", true, {}, "", count(0)},
        // clang-format off
        DeleteCase{"NegativeRenumbersEverything", kTest1 + testRecords(2, {"b"}) + testRecords(2, {"c"}), count(2),
                   "-1", true, {}, kTest1 + testRecords(2, {"b"}) + testRecords(3, {"c"}), count(3)},
        DeleteCase{"TwoTestsWithOneNumberGoTogether", kTest1 + testRecords(2, {"b"}) + testRecords(2, {"c"}) +
                                                          testRecords(3, {"d"}),
                   count(3), "2", true, {}, kTest1 + testRecords(2, {"d"}), count(2)},
        // clang-format on
        DeleteCase{"CounterTooHighIsCorrected", kThree, count(5), "5", true, {}, kThree, count(3)},
        DeleteCase{"CounterTooHighAnotherNumber", kThree, count(5), "4", true, {}, kThree, count(3)},
        // clang-format off
        DeleteCase{"ALineOfOnlyAnEndMarkerCountsAsOne", testRecords(1, {"a", "*", "b"}) + testRecords(2, {"c"}),
                   count(2), "-7", true, {},
                   // clang-format on
                   rec(1, "@") + rec(1, "a") + rec(1, "*") + rec(2, "b") + rec(2, "*") + testRecords(3, {"c"}),
                   count(3)},
        DeleteCase{
            "TrailingLettersAreIgnored", kTest1 + testRecords(2, {"x"}), "2\r\n", "2x", true, {}, kTest1, count(1)},
        DeleteCase{"NumberAboveTheCount", kThree, count(3), "4", false, kMessageThenMenu, "", ""},
        DeleteCase{"NumberAboveAnyTestNumber", kThree, count(3), "40000", false, kMessageThenMenu, "", ""},
        DeleteCase{"NumberBelowAnyTestNumber", kThree, count(3), "-40000", false, kMessageThenMenu, "", ""},
        DeleteCase{"AnAbsurdNumber", kThree, count(3), "99999999999999999999999", false, kMessageThenMenu, "", ""},
        DeleteCase{"Zero", kThree, count(3), "0", false, kBackToMenu, "", ""},
        DeleteCase{"EnterAlone", kThree, count(3), "", false, kBackToMenu, "", ""},
        DeleteCase{"NoDigits", kThree, count(3), "abc", false, kBackToMenu, "", ""}),
    caseName);

struct AnswerCase {
  const char* name;
  Key key;
  bool deleted;
};

class DeletionAnswers : public DeletionTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(DeletionAnswers, DecideWhetherTheTestGoes) {
  openDeletion(kThree, count(3));
  enterNumber("2");
  s.press(GetParam().key);
  EXPECT_TRUE(rig.inMainMenu());
  EXPECT_EQ(s.readFile("TEST.TXT"), GetParam().deleted ? kTest1 + testRecords(2, {"Żółw."}) : kThree);
  EXPECT_EQ(s.readFile("RAPORT"), count(GetParam().deleted ? 2 : 3));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeletionAnswers,
    ::testing::Values(AnswerCase{"CapitalT", Key::ch('T'), true}, AnswerCase{"SmallT", Key::ch('t'), true},
                      AnswerCase{"CapitalN", Key::ch('N'), false}, AnswerCase{"SmallN", Key::ch('n'), false},
                      AnswerCase{"Escape", keys::Esc, false}, AnswerCase{"Enter", keys::Enter, false}),
    caseName);

TEST_F(DeletionTest, OtherKeysAtTheQuestionBeepAndAskAgain) {
  openDeletion(kThree, count(3));
  enterNumber("1");
  for (Key k : {Key::ch('X'), keys::Up, keys::Space, Key::ch('1')}) {
    s.clearTones();
    s.press(k);
    // The error beep, then the box drawn again with its own beep.
    EXPECT_EQ(s.frequencies(), kMessageBeeps);
    EXPECT_TRUE(questionShown());
  }
  s.press(Key::ch('n'));
  EXPECT_EQ(s.readFile("TEST.TXT"), kThree);
}

TEST_F(DeletionTest, F1ShowsTheHelpPageOfUsuwanie) {
  openDeletion(kThree, count(3));
  s.press(Key::ch('1'));
  s.press(keys::F1);
  EXPECT_EQ(s.text(5, 34, 46), " Objaśnienie ");
  EXPECT_EQ(s.text(7, 19, 61), "Podopcja \"Usuwanie\" umożliwia usunięcie do-");
  s.press(keys::Esc);
  EXPECT_TRUE(rig.inMainMenu());
  EXPECT_EQ(s.readFile("TEST.TXT"), kThree);
}

// F1 shows the help page here, but the question mark that stands in for it elsewhere is part of the
// number being typed.
TEST_F(DeletionTest, AQuestionMarkInTheNumberIsACharacter) {
  openDeletion(kThree, count(3));
  s.clearTones();
  s.press({Key::ch('?'), Key::ch('2')});
  EXPECT_EQ(s.text(6, 55, 56), "?2");
  EXPECT_TRUE(s.coloured(6, 55, 56, 0, 7));
  EXPECT_NE(s.text(5, 34, 46), " Objaśnienie ");
  EXPECT_TRUE(s.frequencies().empty());
  // Not a number: the screen is left and nothing changes.
  s.press(keys::Enter);
  EXPECT_TRUE(rig.inMainMenu());
  EXPECT_EQ(s.readFile("TEST.TXT"), kThree);
}

TEST_F(DeletionTest, F1AtTheQuestionShowsTheHelpPageToo) {
  openDeletion(kThree, count(3));
  enterNumber("3");
  s.press(keys::F1);
  EXPECT_EQ(s.text(12, 19, 52), "usunięci testu o wybranym numerze.");
  s.press(keys::Esc);
  EXPECT_TRUE(rig.inMainMenu());
  EXPECT_EQ(s.readFile("TEST.TXT"), kThree);
}

// A TEST.TMP beside the collection may be the only copy of an older collection (left by an
// interrupted renumbering) or a user's own file: a deletion works without it and leaves it as it is.
TEST_F(DeletionTest, ATestTmpBesideTheCollectionIsLeftAlone) {
  const std::string theirs = testRecords(1, {"stary"}) + "9,\"pół";
  s.writeFile("Test.tmp", theirs);
  openDeletion(kThree, count(3));
  enterNumber("1");
  s.press(Key::ch('T'));
  EXPECT_EQ(s.readFile("TEST.TXT"), testRecords(1, {"Kot ma Ale,", "a pies ma budę."}) + testRecords(2, {"Żółw."}));
  EXPECT_EQ(s.readFile("RAPORT"), count(2));
  EXPECT_EQ(s.readFile("Test.tmp"), theirs);
  EXPECT_THAT(saveLeftovers(s.dir()), IsEmpty());
}

// Run on its own, the deletion's last screen stays to be read.
TEST_F(DeletionTest, ADeletionEndsWithUsunieteAndOK) {
  rig.files(kThree, count(3));
  s.start([](Pc& pc) -> EndProgram { deleteTest(pc); });
  s.press({Key::ch('2'), keys::Enter});
  s.clearTones();
  s.press(Key::ch('t'));
  ASSERT_TRUE(s.ended());
  EXPECT_EQ(s.result().exitCode, Scenario::kRestarted);
  // The deletion box turned red with "USUNIĘTE !", the message box drawn again over "Proszę czekać...".
  EXPECT_TRUE(shows(s.screen(), {5, 20}, R"(
┌───────────────────────────────────────┐
│                USUNIĘTE !             │
└───────────────────────────────────────┘
)",
                    R"(
RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR
RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR
RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR
                                         )"));
  EXPECT_TRUE(shows(s.screen(), {12, 25}, R"(
┌──────────────────────────────┐
│                              │
│             O.K.             │
│                              │
└──────────────────────────────┘)",
                    R"(
RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR
RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR
RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR
RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR
RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR)"));
  // The answer, the box of "Proszę czekać...", the end, the box of "O.K.".
  EXPECT_EQ(s.frequencies(), (std::vector<double>{kErrorBeepHz, kErrorBeepHz, kErrorBeepHz, kErrorBeepHz}));
  EXPECT_FALSE(s.screen().cursor().visible);
  EXPECT_EQ(s.readFile("TEST.TXT"), kTest1 + testRecords(2, {"Żółw."}));
}

TEST_F(DeletionTest, ANumberAboveTheCountIsReported) {
  rig.files(kThree, count(3));
  s.start([](Pc& pc) -> EndProgram { deleteTest(pc); });
  s.press({Key::ch('9'), keys::Enter});
  ASSERT_TRUE(s.ended());
  EXPECT_EQ(s.text(14, 27, 54), "Nie ma testu o tym numerze !");
  EXPECT_TRUE(s.coloured(14, 27, 54, 15, 4));
  EXPECT_EQ(s.readFile("TEST.TXT"), kThree);
}

}  // namespace
}  // namespace lk::test
