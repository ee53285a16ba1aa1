// The test editor as a user types: the window, the three editing keys, the line ends, the full text,
// the warning tone near a line's end, the question, and the records that reach the files.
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

using KeyList = std::vector<Key>;

KeyList chars(std::string_view ascii) {
  KeyList out;
  for (char c : ascii) out.push_back(Key::ch(static_cast<unsigned char>(c)));
  return out;
}
KeyList times(int n, Key k) { return KeyList(static_cast<std::size_t>(n), k); }
KeyList operator+(KeyList a, const KeyList& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
KeyList one(Key k) { return {k}; }

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
std::string repeated(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }

const std::string kOldCollection = testRecords(1, {"Ala ma kota."}) + testRecords(2, {"Kot ma Ale."});

class EditorTest : public ::testing::Test {
 protected:
  void openEditor(const std::string& counter = count(2)) {
    rig.files(kOldCollection, counter);
    rig.openUpdateMenu();
    s.press(Key::ch('d'));
  }
  void press(const KeyList& keys) {
    for (Key k : keys) s.press(k);
  }
  bool questionShown() const {
    return s.text(14, 30, 48) == "Zapisać na dysk    " && s.text(14, 49, 51) == " T " && s.coloured(14, 49, 51, 31, 9);
  }
  // The cursor as (row, column).
  std::pair<int, int> cursor() const { return {s.screen().cursor().row, s.screen().cursor().col}; }

  MaintenanceRig rig;
  Scenario& s = rig.s;
};

TEST_F(EditorTest, OpensAnEmptyWindow) {
  openEditor();
  const Screen& scr = s.screen();
  // A light grey screen with the window frame on rows 3 to 22 and the line of keys on row 25.
  EXPECT_TRUE(shows(scr, {1, 1}, R"(


 ╔═══════════════════════════════════════════════════════════════════════════╗
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ╚═══════════════════════════════════════════════════════════════════════════╝


             ENTER - nowy wiersz,   ESC - koniec wprowadzania tekstu.)",
                    R"(
................................................................................
................................................................................
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
................................................................................
................................................................................
............WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..........)"));
  for (int r = 4; r <= 21; ++r) EXPECT_EQ(scr.codes(r, 3, 77), repeatChar(75, 0)) << r;
  EXPECT_EQ(cursor(), std::make_pair(4, 6));
  EXPECT_TRUE(scr.cursor().visible);
  EXPECT_EQ(scr.cursor().shapeStart, 4);
  EXPECT_EQ(scr.cursor().shapeStop, 5);
}

struct EditCase {
  const char* name;
  KeyList keys;                    // typed before ESC
  std::pair<int, int> cursor;      // where the cursor stands then
  bool asked;                      // the question comes (the text is not empty)
  std::vector<std::string> lines;  // the stored lines of test 3
};

class EditorCases : public EditorTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditorCases, StoreTheTextAsTyped) {
  const EditCase& c = GetParam();
  openEditor();
  press(c.keys);
  EXPECT_EQ(cursor(), c.cursor);
  s.press(keys::Esc);
  if (!c.asked) {
    EXPECT_TRUE(rig.inMainMenu());
    EXPECT_EQ(s.readFile("TEST.TXT"), kOldCollection);
    EXPECT_EQ(s.readFile("RAPORT"), count(2));
    return;
  }
  ASSERT_TRUE(questionShown());
  s.press(Key::ch('T'));
  EXPECT_TRUE(rig.inMainMenu());
  std::string expected = kOldCollection + rec(3, "@");
  for (const std::string& line : c.lines) expected += rec(3, line);
  expected += rec(3, "*");
  EXPECT_EQ(s.readFile("TEST.TXT"), expected);
  EXPECT_EQ(s.readFile("RAPORT"), count(3));
}

const KeyList kFullText = times(18 * 68, Key::ch('a'));
const std::vector<std::string> kFullLines(18, repeated(68, 'a'));

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, EditorCases,
    ::testing::Values(
        EditCase{"EscapeAtOnce", {}, {4, 6}, false, {}},
        EditCase{
            "EverythingErasedAgain", chars("ab") + one(keys::Enter) + times(68, keys::Backspace), {4, 6}, false, {}},
        EditCase{"OneCharacter", chars("x"), {4, 7}, true, {"x"}},
        EditCase{"EnterFirstGivesALineOfBlanks", one(keys::Enter), {5, 6}, true, {blanks(68)}},
        EditCase{"EnterAtTheEndOfAFullLineAddsNoBlanks",
                 times(68, Key::ch('x')) + one(keys::Enter) + chars("y"),
                 {5, 7},
                 true,
                 {repeated(68, 'x'), "y"}},
        EditCase{"The69thCharacterStartsTheNextLine", times(69, Key::ch('x')), {5, 7}, true, {repeated(68, 'x'), "x"}},
        EditCase{"BackspaceAcrossALineEndTakesABlank",
                 chars("ab") + one(keys::Enter) + one(keys::Backspace) + chars("c"),
                 {4, 74},
                 true,
                 {"ab" + blanks(65) + "c"}},
        EditCase{"BackspaceOverTypedLineEnd",
                 times(69, Key::ch('x')) + times(2, keys::Backspace),
                 {4, 73},
                 true,
                 {repeated(67, 'x')}},
        EditCase{"BackspaceOnAnEmptyText", one(keys::Backspace), {4, 6}, false, {}},
        EditCase{"FullTextDropsFurtherCharacters", kFullText + chars("bc"), {21, 74}, true, kFullLines},
        EditCase{"EnterOnTheLastLineFillsIt",
                 times(17, keys::Enter) + chars("xyz") + one(keys::Enter) + chars("q"),
                 {21, 74},
                 true,
                 [] {
                   std::vector<std::string> l(17, blanks(68));
                   l.push_back("xyz" + blanks(65));
                   return l;
                 }()},
        EditCase{"QuotesControlCodesAndHighCodesAreNotStored",
                 KeyList{Key::ch('a'), Key::ch('"'), Key::ch(1), Key::ch(9), Key::ch(168), Key::ch(255), keys::Up,
                         keys::F1, keys::F2, Key::ch('b')},
                 {4, 8},
                 true,
                 {"ab"}},
        EditCase{"MarkersAreStoredAsTyped", chars("@*x*"), {4, 10}, true, {"@*x*"}},
        // Here the question mark is a character, not the stand-in for F1 it is elsewhere.
        EditCase{"AQuestionMarkIsStoredAsTyped", chars("Kto?"), {4, 10}, true, {"Kto?"}},
        EditCase{"ALineThatIsOnlyAnEndMarkerGetsATrailingBlank", chars("*"), {4, 7}, true, {"* "}},
        EditCase{"ALastLineOfOnlyAnEndMarkerGetsATrailingBlank",
                 times(68, Key::ch('z')) + chars("*"),
                 {5, 7},
                 true,
                 {repeated(68, 'z'), "* "}}),
    caseName);

TEST_F(EditorTest, BackspaceOnAnEmptyTextBeeps) {
  openEditor();
  s.clearTones();
  s.press(keys::Backspace);
  ASSERT_EQ(s.tones().size(), 1u);
  EXPECT_EQ(s.tones()[0].frequency, kBeepHz);
  EXPECT_NEAR(ticksOf(s.tones()[0]), 4.5, 0.05);
}

TEST_F(EditorTest, TypedCellsAndErasedCellsAreDrawn) {
  openEditor();
  press(times(68, Key::ch('k')) + chars("ab"));
  EXPECT_EQ(s.text(4, 6, 73), repeated(68, 'k'));
  EXPECT_EQ(s.text(5, 6, 7), "ab");
  EXPECT_TRUE(s.coloured(5, 6, 7, 15, 9));
  press(times(3, keys::Backspace));
  EXPECT_EQ(s.screen().codes(5, 6, 7), repeatChar(2, 0));
  EXPECT_EQ(s.screen().codes(4, 73, 73), chr(0));
  EXPECT_TRUE(s.coloured(4, 73, 73, 15, 9));
  EXPECT_EQ(cursor(), std::make_pair(4, 73));
}

// Where the warning sounds: typing the 65th to 68th character of a line, a key that is not stored
// (ESC included) near the end, a character dropped from a full text, ENTER on the last line. The
// warning is 1900 Hz for 0.4 tick; every tone the key brings is listed. A character that a test cannot
// hold gets the error beep instead, wherever it is typed.
struct Tone {
  double hz;
  double ticks;
};

struct WarnCase {
  const char* name;
  KeyList before;
  Key key;
  std::vector<Tone> heard;
};

const Tone kWarning{1900, 0.4};
const Tone kErrorBeep{500, 1};

class EditorWarnings : public EditorTest, public ::testing::WithParamInterface<WarnCase> {};

TEST_P(EditorWarnings, SoundWhereTheTableSays) {
  const WarnCase& c = GetParam();
  openEditor();
  press(c.before);
  s.clearTones();
  s.press(c.key);
  const std::vector<ScheduledTone> tones = s.tones();
  ASSERT_EQ(tones.size(), c.heard.size());
  for (std::size_t i = 0; i < tones.size(); ++i) {
    EXPECT_EQ(tones[i].frequency, c.heard[i].hz) << "tone " << i;
    // A duration is scheduled in 32nds of a tick: 0.4 tick is 13 of them.
    EXPECT_NEAR(ticksOf(tones[i]), c.heard[i].ticks, 0.01) << "tone " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditorWarnings,
    ::testing::Values(WarnCase{"Character64", times(63, Key::ch('w')), Key::ch('w'), {}},
                      WarnCase{"Character65", times(64, Key::ch('w')), Key::ch('w'), {kWarning}},
                      WarnCase{"Character68", times(67, Key::ch('w')), Key::ch('w'), {kWarning}},
                      WarnCase{"Character69", times(68, Key::ch('w')), Key::ch('w'), {}},
                      WarnCase{"Character65OfTheSecondLine", times(68 + 64, Key::ch('w')), Key::ch('w'), {kWarning}},
                      WarnCase{"EnterNearTheEnd", times(66, Key::ch('w')), keys::Enter, {}},
                      WarnCase{"BackspaceNearTheEnd", times(67, Key::ch('w')), keys::Backspace, {}},
                      WarnCase{"QuoteNearTheEnd", times(66, Key::ch('w')), Key::ch('"'), {kErrorBeep}},
                      WarnCase{"QuoteFarFromTheEnd", times(64, Key::ch('w')), Key::ch('"'), {kErrorBeep}},
                      WarnCase{"QuoteFirst", {}, Key::ch('"'), {kErrorBeep}},
                      WarnCase{"CodeAboveZ", times(3, Key::ch('w')), Key::ch(168), {kErrorBeep}},
                      WarnCase{"BoxCorner", {}, Key::ch(218), {kErrorBeep}},
                      WarnCase{"LastCode", times(66, Key::ch('w')), Key::ch(255), {kErrorBeep}},
                      WarnCase{"NoCodeAtAll", times(2, Key::ch('w')), keys::Unshowable, {kErrorBeep}},
                      WarnCase{"NoCodeNearTheEnd", times(66, Key::ch('w')), keys::Unshowable, {kErrorBeep}},
                      WarnCase{"ZIsTaken", times(2, Key::ch('w')), Key::ch(167), {}},
                      WarnCase{"ControlCodeNearTheEnd", times(65, Key::ch('w')), Key::ch(1), {kWarning}},
                      WarnCase{"ArrowNearTheEnd", times(66, Key::ch('w')), keys::Left, {}},
                      // Then the question opens: the end of the typing and its box each beep.
                      WarnCase{
                          "EscapeNearTheEnd", times(66, Key::ch('w')), keys::Esc, {kWarning, kErrorBeep, kErrorBeep}},
                      WarnCase{"DroppedCharacter", kFullText, Key::ch('w'), {kWarning}},
                      WarnCase{"EnterOnTheLastLine", times(17, keys::Enter), keys::Enter, {kWarning}}),
    caseName);

TEST_F(EditorTest, TheWorkedExample) {
  const std::string old = testRecords(7, {"Siedem."});
  rig.files(old, "7\r\n");
  rig.openUpdateMenu();
  s.press(Key::ch('d'));
  press(chars("abcdefghij") + one(keys::Enter) + chars("klm") + one(keys::Esc) + one(Key::ch('T')));
  EXPECT_EQ(s.readFile("TEST.TXT"), old + "8,\"@\"\r\n8,\"abcdefghij" + blanks(58) + "\"\r\n8,\"klm\"\r\n8,\"*\"\r\n");
  EXPECT_EQ(s.readFile("RAPORT"), "8\r\n");
  EXPECT_THAT(saveLeftovers(s.dir()), IsEmpty());
}

TEST_F(EditorTest, PolishLettersTypedInUtf8AreStoredInMazovia) {
  openEditor();
  s.type("Żółw źle ćwiczy ąę ŁŃŚ");
  EXPECT_EQ(s.text(4, 6, 27), "Żółw źle ćwiczy ąę ŁŃŚ");
  press({keys::Esc, keys::Enter});
  EXPECT_EQ(s.readFile("TEST.TXT"), kOldCollection + rec(3, "@") +
                                        rec(3, "\xA1\xA2\x92w \xA6le \x8Dwiczy \x86\x91 \x9C\xA5\x98") + rec(3, "*"));
}

struct CounterCase {
  const char* name;
  std::string counter;
  std::string collection;
  int number;
};

class EditorCounter : public EditorTest, public ::testing::WithParamInterface<CounterCase> {};

// The new test takes the number after the last one in RAPORT.
TEST_P(EditorCounter, GivesTheNextNumber) {
  const CounterCase& c = GetParam();
  rig.files(c.collection, c.counter);
  rig.openUpdateMenu();
  s.press(Key::ch('d'));
  press(chars("q") + one(keys::Esc) + one(Key::ch('t')));
  EXPECT_EQ(s.readFile("TEST.TXT"), c.collection + testRecords(c.number, {"q"}));
  EXPECT_EQ(s.readFile("RAPORT"), count(c.number));
}

INSTANTIATE_TEST_SUITE_P(Table, EditorCounter,
                         ::testing::Values(CounterCase{"Zero", "0\r\n", "", 1}, CounterCase{"Empty", "", "", 1},
                                           CounterCase{"NineToTen", "9\r\n", testRecords(9, {"x"}), 10},
                                           CounterCase{"LastOfSeveralNumbers", "4\r\n6\r\n", "", 7}),
                         caseName);

struct AnswerCase {
  const char* name;
  Key key;
  bool saved;
};

class EditorAnswers : public EditorTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(EditorAnswers, DecideWhetherTheTextIsStored) {
  openEditor();
  press(chars("Pies.") + one(keys::Esc));
  // Keys other than the six answers are ignored without a sound.
  s.clearTones();
  press({Key::ch('x'), Key::ch('j'), keys::Space, keys::Up, keys::F1, keys::Backspace});
  EXPECT_TRUE(s.tones().empty());
  EXPECT_TRUE(questionShown());
  s.press(GetParam().key);
  EXPECT_TRUE(rig.inMainMenu());
  EXPECT_EQ(s.readFile("TEST.TXT"), GetParam().saved ? kOldCollection + testRecords(3, {"Pies."}) : kOldCollection);
  EXPECT_EQ(s.readFile("RAPORT"), count(GetParam().saved ? 3 : 2));
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditorAnswers,
    ::testing::Values(AnswerCase{"CapitalT", Key::ch('T'), true}, AnswerCase{"SmallT", Key::ch('t'), true},
                      AnswerCase{"Enter", keys::Enter, true}, AnswerCase{"CapitalN", Key::ch('N'), false},
                      AnswerCase{"SmallN", Key::ch('n'), false}, AnswerCase{"Escape", keys::Esc, false}),
    caseName);

TEST_F(EditorTest, F1IsIgnoredWhileTyping) {
  openEditor();
  press(chars("ab"));
  s.clearTones();
  s.press(keys::F1);
  EXPECT_TRUE(s.tones().empty());
  EXPECT_NE(s.text(5, 34, 46), " Objaśnienie ");
  EXPECT_EQ(cursor(), std::make_pair(4, 8));
  press(chars("c") + one(keys::Esc) + one(keys::Enter));
  EXPECT_EQ(s.readFile("TEST.TXT"), kOldCollection + testRecords(3, {"abc"}));
}

// Run on its own, the editor's last screen stays to be read: the answer, then "O.K.".
TEST_F(EditorTest, SavingEndsWithOK) {
  s.writeFile("TEST.TXT", "");
  s.writeFile("RAPORT", "0\r\n");
  s.start([](Pc& pc) -> EndProgram { runTestEditor(pc); });
  press(chars("Kura.") + one(keys::Esc));
  s.clearTones();
  s.press(Key::ch('t'));
  ASSERT_TRUE(s.ended());
  EXPECT_EQ(s.result().exitCode, Scenario::kRestarted);
  EXPECT_EQ(s.text(14, 39, 42), "O.K.");
  EXPECT_TRUE(s.coloured(14, 39, 42, 15, 4));
  EXPECT_EQ(s.text(14, 34, 38), "     ");  // the box drawn again took "Proszę czekać..." away
  // The answer's beep, the box of "Proszę czekać...", the beep and the box of "O.K.".
  EXPECT_EQ(s.frequencies(), (std::vector<double>{kErrorBeepHz, kErrorBeepHz, kErrorBeepHz, kErrorBeepHz}));
  EXPECT_EQ(s.readFile("TEST.TXT"), testRecords(1, {"Kura."}));
}

}  // namespace
}  // namespace lk::test
