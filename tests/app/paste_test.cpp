// Keys pasted into the screens outside the editor: the whole trainer, reached by keys typed one by
// one, then a paste. However many keys the screen has no use for come first, an ESC or ENTER at the
// end of the paste takes effect at once (on the test clock), and the paste is refused with one beep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Leksotron.h"
#include "platform/testkit/Scenario.h"
#include "support/Cases.h"
#include "support/MainMenuProbe.h"

namespace lk {
namespace {

using testcases::PrintTo;

constexpr double kErrorBeep = 500;
constexpr double kClick = 1900;
// One gap of u/ó, so that a test of it can be taken to its end with one key.
constexpr std::string_view kCollection = "1,\"@\"\r\n1,\"Ala ma kota i ula.\"\r\n1,\"*\"\r\n";

enum class Shows { MainMenuAnew, ExitMenu, NumberQuestion, UpdateMenu, KindBox, Answering };

bool shows(const Scenario& s, Shows what) {
  switch (what) {
    case Shows::MainMenuAnew: {
      // A clean restart clears the work area: nothing of the screen before is left.
      if (!probe::mainScreenShown(s.screen()) || probe::highlightedItem(s.screen()) != 1) return false;
      for (int r = 4; r <= 22; ++r)
        if (s.screen().codes(r, 1, 80) != std::string(80, '\0')) return false;
      return true;
    }
    case Shows::ExitMenu: return s.text(13, 27, 33) == "Wyjście" && s.text(13, 45, 52) == "OS Shell";
    case Shows::NumberQuestion: return s.text(6, 22, 32) == "Testów jest";
    case Shows::UpdateMenu: return s.text(4, 54, 64) == "Dopisywanie" && s.coloured(4, 54, 64, 0, 7);
    case Shows::KindBox: return s.text(6, 34, 45) == "Rodzaj testu";
    case Shows::Answering: return s.text(22, 61, 75) == " F1/F2 - pomoc ";
  }
  return false;
}

struct PasteCase {
  const char* name;
  std::vector<Key> reach;  // typed one by one from the main menu
  Key pasted;              // the key pasted again and again
  int times;
  Key last;  // at the end of the paste; an empty key for none
  Shows after;
  int beeps;
  int clicks;
  double atLeast;  // seconds on the test clock from the paste to the end of what it did
  double atMost;
};

class Paste : public ::testing::TestWithParam<PasteCase> {
 protected:
  void SetUp() override {
    s.writeFile("TEST.TXT", kCollection);
    s.writeFile("RAPORT", "1\r\n");
    s.writeFile("ZASADY.TXT", "Zasady.\r\n");
    s.start(runLeksotron);
    s.press(keys::Enter);  // past the title
    ASSERT_TRUE(probe::mainScreenShown(s.screen()));
  }
  int heard(double hz) const {
    int n = 0;
    for (double f : s.frequencies()) n += f == hz ? 1 : 0;
    return n;
  }
  Scenario s;
};

TEST_P(Paste, AnEscOrEnterAtItsEndActsAtOnceAndTheRestIsRefusedWithOneBeep) {
  const PasteCase& c = GetParam();
  for (Key k : c.reach) s.press(k);
  std::vector<Key> paste(static_cast<std::size_t>(c.times), c.pasted);
  if (!c.last.empty()) paste.push_back(c.last);
  s.clearTones();
  const Nanos before = s.now();
  s.paste(paste);
  const double seconds = static_cast<double>(s.now() - before) / 1e9;
  EXPECT_TRUE(shows(s, c.after)) << s.text(2, 1, 80) << "\n" << s.text(13, 1, 80);
  EXPECT_EQ(heard(kErrorBeep), c.beeps);
  EXPECT_EQ(heard(kClick), c.clicks);
  EXPECT_GE(seconds, c.atLeast);
  EXPECT_LT(seconds, c.atMost);
  EXPECT_FALSE(s.ended());
  EXPECT_EQ(s.readFile("TEST.TXT"), kCollection);
}

const Key x = Key::ch('x');
const Key none{};
// The click that highlights the first item of the screen the last key leads to.
INSTANTIATE_TEST_SUITE_P(
    Screens, Paste,
    ::testing::Values(
        PasteCase{"MainMenuLetters", {}, x, 500, keys::Esc, Shows::ExitMenu, 1, 1, 0, 0.2},
        PasteCase{"MainMenuExtendedKeysAreSilent", {}, keys::F3, 500, keys::Esc, Shows::ExitMenu, 0, 1, 0, 0.2},
        // 500 moves to the right from item 1 end on item 3; one click for all of them.
        PasteCase{"MainMenuMoves", {}, keys::Space, 500, keys::Enter, Shows::UpdateMenu, 0, 2, 0, 0.2},
        PasteCase{"KindBoxLetters", {keys::Enter}, x, 500, keys::Esc, Shows::MainMenuAnew, 1, 1, 0, 0.2},
        PasteCase{"KindBoxLettersThenEnter", {keys::Enter}, x, 500, keys::Enter, Shows::NumberQuestion, 1, 0, 0, 0.2},
        // A few keys typed ahead are answered one by one, but an ESC behind them cuts every pause.
        PasteCase{"KindBoxAFewLettersThenEsc", {keys::Enter}, x, 7, keys::Esc, Shows::MainMenuAnew, 7, 1, 0, 0.2},
        // Without a key to act on, each of them has its beep and its pause (at least three ticks).
        PasteCase{"KindBoxAFewLettersAlone", {keys::Enter}, x, 7, none, Shows::KindBox, 7, 0, 7 * 3 / 18.2, 2},
        PasteCase{"HelpWindowThirtyKilobytes", {keys::F1}, x, 30000, keys::Esc, Shows::MainMenuAnew, 1, 1, 0, 0.2},
        PasteCase{"HelpWindowEnters", {keys::F1}, keys::Enter, 500, keys::Esc, Shows::MainMenuAnew, 1, 1, 0, 0.2},
        PasteCase{"UpdateMenuLetters", {keys::End, keys::Enter}, x, 500, keys::Esc, Shows::MainMenuAnew, 1, 1, 0, 0.2},
        PasteCase{"ExitMenuLetters", {keys::Esc}, x, 500, keys::Esc, Shows::MainMenuAnew, 1, 1, 0, 0.2},
        // The refusal is the beep and the question drawn again with its own beep, once for the paste;
        // "no" then has its beep and stands a second.
        PasteCase{"DeletionQuestion",
                  {keys::End, keys::Enter, Key::ch('u'), Key::ch('1'), keys::Enter},
                  x,
                  500,
                  keys::Esc,
                  Shows::MainMenuAnew,
                  3,
                  1,
                  0.9,
                  1.2},
        // The test screen's own key waits: the text shown before ENTER, the result box and the
        // solution each refuse a paste with one beep.
        // The last page of the rules: the letters turn no page, and one beep refuses them.
        PasteCase{
            "RulesLastPageLetters", {keys::Right, keys::Enter}, x, 500, keys::Esc, Shows::MainMenuAnew, 1, 1, 0, 0.2},
        PasteCase{"TestTextLetters",
                  {keys::Enter, keys::Enter, Key::ch('1'), keys::Enter},
                  x,
                  500,
                  keys::Esc,
                  Shows::MainMenuAnew,
                  1,
                  1,
                  0,
                  0.2},
        PasteCase{"TestTextLettersThenEnter",
                  {keys::Enter, keys::Enter, Key::ch('1'), keys::Enter},
                  x,
                  500,
                  keys::Enter,
                  Shows::Answering,
                  1,
                  0,
                  0,
                  0.2},
        PasteCase{"TestTextLettersThenSpace",
                  {keys::Enter, keys::Enter, Key::ch('1'), keys::Enter},
                  x,
                  500,
                  keys::Space,
                  Shows::NumberQuestion,
                  1,
                  0,
                  0,
                  0.2},
        // Pasted letters answering gaps: a wrong one stands corrected without its two-second blink, so
        // the ESC behind them is not held up; the result box's own two beeps, then one for the paste.
        PasteCase{"AnsweringLetters",
                  {keys::Enter, keys::Enter, Key::ch('1'), keys::Enter, keys::Enter},
                  x,
                  500,
                  keys::Esc,
                  Shows::MainMenuAnew,
                  3,
                  1,
                  0,
                  0.2},
        PasteCase{"ResultBoxLetters",
                  {keys::Enter, keys::Enter, Key::ch('1'), keys::Enter, keys::Enter, Key::ch('u')},
                  x,
                  500,
                  keys::Esc,
                  Shows::MainMenuAnew,
                  1,
                  1,
                  0,
                  0.2},
        PasteCase{"SolutionLetters",
                  {keys::Enter, keys::Enter, Key::ch('1'), keys::Enter, keys::Enter, keys::F2},
                  x,
                  500,
                  keys::Esc,
                  Shows::MainMenuAnew,
                  1,
                  1,
                  0,
                  0.2}),
    caseName);

// At the title screen: the paste gets one beep, and the ENTER behind it starts the press at once (the
// pressed box and the raised one stand half a second each, with their tones of 500 and 1000 Hz).
TEST(PasteAtTheTitle, AnEnterBehindItStartsThePressAtOnce) {
  Scenario s;
  s.writeFile("TEST.TXT", kCollection);
  s.writeFile("RAPORT", "1\r\n");
  s.writeFile("ZASADY.TXT", "Zasady.\r\n");
  s.start(runLeksotron);
  ASSERT_EQ(s.text(16, 50, 56), "(ENTER)");
  s.clearTones();
  std::vector<Key> paste(500, Key::ch('x'));
  paste.push_back(keys::Enter);
  const Nanos before = s.now();
  s.paste(paste);
  const double seconds = static_cast<double>(s.now() - before) / 1e9;
  EXPECT_TRUE(probe::mainScreenShown(s.screen()));
  EXPECT_EQ(s.frequencies(), (std::vector<double>{kErrorBeep, 500, 1000, kClick}));
  EXPECT_GE(seconds, 0.9);
  EXPECT_LT(seconds, 1.2);
}

// Letters pasted into a test answer its gaps, but as a paste: each wrong one is corrected in light red
// at once, with one beep for all of them, and the rest of the paste is refused by the result box.
TEST(PasteWhileAnswering, WrongLettersStandCorrectedAtOnceWithOneBeep) {
  Scenario s;
  s.writeFile("TEST.TXT", "1,\"@\"\r\n1,\"ula lubi kury\"\r\n1,\"*\"\r\n");
  s.writeFile("RAPORT", "1\r\n");
  s.writeFile("ZASADY.TXT", "Zasady.\r\n");
  s.start(runLeksotron);
  s.press({keys::Enter, keys::Enter, keys::Enter, Key::ch('1'), keys::Enter, keys::Enter});
  ASSERT_EQ(s.text(4, 5, 17), "_la l_bi k_ry");
  s.clearTones();
  const Nanos before = s.now();
  s.paste(std::vector<Key>(12, Key::ch('x')));
  EXPECT_LT(static_cast<double>(s.now() - before) / 1e9, 0.2);
  int wrongBeeps = 0;
  for (double f : s.frequencies()) wrongBeeps += f == 800 ? 1 : 0;
  EXPECT_EQ(wrongBeeps, 1);
  struct Cell {
    int column;
    const char* answer;
  };
  for (const Cell& c : {Cell{5, "u"}, Cell{10, "u"}, Cell{15, "u"}}) {
    EXPECT_EQ(s.text(4, c.column, c.column), c.answer) << c.column;
    EXPECT_TRUE(s.coloured(4, c.column, c.column, 12, 9)) << c.column;
  }
  EXPECT_EQ(s.text(12, 28, 49), "Zrobiłeś  3  błędy !!!");
  s.press(keys::Esc);
  EXPECT_TRUE(probe::mainScreenShown(s.screen()));
}

}  // namespace
}  // namespace lk
