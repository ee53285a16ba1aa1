// The help windows of the main menu as a user meets them: F1 on an item shows its page in the green
// window with its shadow, every key but ESC is refused with a beep and a short pause, and ESC brings
// the main menu back from scratch.
#include <gtest/gtest.h>

#include <map>

#include "frame/Program.h"
#include "frame/Screens.h"
#include "platform/testkit/Scenario.h"
#include "support/Cases.h"
#include "support/MainMenuProbe.h"
#include "support/ScreenPicture.h"

namespace lk {
namespace {

using testcases::PrintTo;

constexpr double kErrorBeep = 500;

class HelpTest : public ::testing::Test {
 protected:
  // Starts the main menu, brings the highlight to `item` and presses F1.
  void openHelp(int item) {
    go_.showMainHelp = showMainHelp;
    go_.fileErrorHandler = fileErrorHandler;
    s.start([this](Pc& pc) { return runProgram(pc, go_); });
    for (int i = 1; i < item; ++i) s.press(keys::Right);
    s.clearTones();
    s.press(keys::F1);
  }
  bool windowShown() const { return s.text(5, 34, 46) == " Objaśnienie " && s.coloured(10, 18, 61, 15, 10); }

  Scenario s;
  Destinations go_;
};

struct PageCase {
  const char* name;
  int item;
  std::map<int, std::string> rows;  // row -> text from column 19; every other row of the window is empty
};

class HelpPages : public HelpTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(HelpPages, ShowTheirLinesAtTheirRows) {
  const PageCase& c = GetParam();
  openHelp(c.item);
  for (int r = 6; r <= 21; ++r) {
    auto it = c.rows.find(r);
    // The text's own blanks are blanks (32); the window's empty inside after it is code 0.
    Text want = it == c.rows.end() ? Text() : fromUtf8(it->second).text;
    ASSERT_LE(want.size(), 43u);
    EXPECT_EQ(s.screen().codes(r, 19, 61), want + repeatChar(43 - static_cast<int>(want.size()), 0)) << "row " << r;
    EXPECT_EQ(s.screen().codes(r, 18, 18), chr(0)) << "row " << r;
    EXPECT_TRUE(s.coloured(r, 18, 61, 15, 10)) << "row " << r;
  }
  // Nothing is heard as the page opens.
  EXPECT_TRUE(s.frequencies().empty());
  // The bar stays visible with its highlight on the item the help is for.
  EXPECT_EQ(probe::highlightedItem(s.screen()), c.item);
}

INSTANTIATE_TEST_SUITE_P(MainMenu, HelpPages,
                         ::testing::Values(PageCase{"WyborTestu",
                                                    1,
                                                    {{7, "Opcja \"Wybór testu\" menu posiada"},
                                                     {8, "trzy podopcjie umożliwiające dokonanie  wy-"},
                                                     {9, "boru rodzaju testu. Wyboru dokonuje się za "},
                                                     {10, "pomocą klawiszy opisanych w dolnej części  "},
                                                     {11, "ekranu i potwierdza klawiszem ENTER."}}},
                                           PageCase{"ZasadyPisowni",
                                                    2,
                                                    {{8, "Opcja \"Zasady pisowni\" menu umożliwia edy-"},
                                                     {9, "cję zasad pisowni wyrazów z ż/rz, ó/u, h/ch"},
                                                     {10, "oraz pisowni łącznej i rozdzielnej, skraca-"},
                                                     {11, "nia wyrazów,  stosowania znaków pisarskich"},
                                                     {12, "takich jak: kropka, przecinek,średnik,dwu-"},
                                                     {13, "kropek, pauza, wielokropek, nawias, cudzy-"},
                                                     {14, "słów, pytajnik, wykrzyknik i łącznik."}}},
                                           PageCase{"Aktualizacja",
                                                    3,
                                                    {{7, "Opcja \"Aktualizacja\" menu posiada dwie pod-"},
                                                     {8, "opcje umożliwiające aktualizację zapisanych"},
                                                     {9, "testów:"},
                                                     {11, "1. Dopisywanie - umożliwia wprowadzenie wła"},
                                                     {12, "                 snych testów,"},
                                                     {13, "2. Usuwanie - umożliwia usunięcie wprowadzo"},
                                                     {14, "              nych testów."}}}),
                         caseName);

TEST_F(HelpTest, WindowFrameShadowAndBlankedStatusLine) {
  openHelp(1);
  // The green window with its title and close mark over the main screen, its shadow two columns on
  // the right and across row 23, where the status line says nothing; the bar stays as it was.
  EXPECT_TRUE(shows(s.screen(), {1, 1}, R"(
╔═════════════════════════════TEST Z LEKSOTRONU════════════════════════════════╗
║   Wybór testu              Zasady pisowni           Aktualizacja  F1 - help  ║
╚══════════════════════════════════════════════════════════════════════════LKS═╝

                ╔════════════════ Objaśnienie ═══════════════╗
                ║                                            ║
                ║ Opcja "Wybór testu" menu posiada           ║
                ║ trzy podopcjie umożliwiające dokonanie  wy-║
                ║ boru rodzaju testu. Wyboru dokonuje się za ║
                ║ pomocą klawiszy opisanych w dolnej części  ║
                ║ ekranu i potwierdza klawiszem ENTER.       ║
                ║                                            ║
                ║                                            ║
                ║                                            ║
                ║                                            ║
                ║                                            ║
                ║                                            ║
                ║                                            ║
                ║                                            ║
                ║                                            ║
                ║                                            ║
                ╚═(ESC)══════════════════════════════════════╝


)",
                    R"(
ffffffffffffffffffffffffffffffWWWWWWWWWWWWWWWWWfffffffffffffffffffffffffffffffff
fffhhhhhhhhhhhhhffffffffffffYWWWWWWWWWWWWWWWfffffffffYWWWWWWWWWWWWWfBBBBBBBBBfff
fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffWWWff
................................................................................
................GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG..................
................GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG##................
................GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG##................
................GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG##................
................GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG##................
................GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG##................
................GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG##................
................GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG##................
................GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG##................
................GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG##................
................GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG##................
................GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG##................
................GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG##................
................GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG##................
................GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG##................
................GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG##................
................GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG##................
................GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG##................
..................##############################################................
................................................................................
................................................................................)"));
  EXPECT_EQ(s.screen().codes(23, 1, 80), repeatChar(80, 0));
  EXPECT_EQ(s.screen().codes(10, 63, 64), repeatChar(2, 0));
}

TEST_F(HelpTest, TheWindowCoversTheLowerPartOfThePreview) {
  openHelp(3);
  EXPECT_EQ(probe::highlightedItem(s.screen()), 3);
  // "Dopisywanie" above the window, the window's top line over "Usuwanie", the preview's right side
  // beside the window and its shadow.
  EXPECT_TRUE(shows(s.screen(), {3, 50}, R"(
══╦═════════════╦═
  ║ Dopisywanie ║
════════════╗   ║
            ║  ═╝
da dwie pod-║)",
                    R"(
ffffffffffffffffff
..ffWWWWWWWWWWWff.
GGGGGGGGGGGGGffff.
GGGGGGGGGGGGG##ff.
GGGGGGGGGGGGG##...)"));
}

TEST(HelpWindow, DrawingItLeavesWhiteOnGreen) {
  Screen scr;
  scr.setColours(7, 7);
  scr.clearScreen();
  drawHelpWindow(scr);
  EXPECT_EQ(scr.foreground(), 15);
  EXPECT_EQ(scr.background(), 10);
  EXPECT_TRUE(shows(scr, {12, 17}, "║                                            ║", std::string(46, 'G')));
}

class HelpRefusedKeys : public HelpTest, public ::testing::WithParamInterface<Key> {};

TEST_P(HelpRefusedKeys, BeepAndPauseAndLeaveTheWindow) {
  openHelp(2);
  const Nanos before = s.now();
  s.press(GetParam());
  EXPECT_EQ(s.frequencies(), std::vector<double>{kErrorBeep});
  // delay (0.1) is two clock ticks, the first of them possibly partial.
  const Nanos paused = s.now() - before;
  EXPECT_GT(static_cast<double>(paused), kTickNs * 0.999);
  EXPECT_LE(static_cast<double>(paused), kTickNs * 2 + 1);
  EXPECT_TRUE(windowShown());
  EXPECT_EQ(s.text(8, 19, 29), "Opcja \"Zasa");
}

INSTANTIATE_TEST_SUITE_P(Keys, HelpRefusedKeys,
                         ::testing::Values(keys::Enter, keys::Space, Key::ch('a'), Key::ch('W'), Key::ch(162),
                                           Key::ch('?'), keys::Left, keys::Right, keys::Down, keys::F3),
                         keyCaseName);

TEST_F(HelpTest, KeysTypedDuringThePauseAreReadAfterItOnePerTurn) {
  openHelp(1);
  const Nanos before = s.now();
  s.terminal().press(Key::ch('x'));
  s.terminal().press(keys::Enter);
  s.terminal().press(keys::Up);
  ASSERT_TRUE(s.terminal().waitIdle());
  std::vector<ScheduledTone> beeps = s.tones();
  ASSERT_EQ(beeps.size(), 3u);
  for (const ScheduledTone& b : beeps) EXPECT_EQ(b.frequency, kErrorBeep);
  // Three pauses of more than a tick each; without them the beeps would only have been queued.
  EXPECT_GT(static_cast<double>(s.now() - before), kTickNs * 3);
  EXPECT_TRUE(windowShown());
}

// Some terminals keep F1 for their own help; the question mark opens the same page.
TEST_F(HelpTest, AQuestionMarkOpensThePageOfTheHighlightedItem) {
  go_.showMainHelp = showMainHelp;
  go_.fileErrorHandler = fileErrorHandler;
  s.start([this](Pc& pc) { return runProgram(pc, go_); });
  s.press(keys::End);
  s.clearTones();
  s.press(Key::ch('?'));
  EXPECT_TRUE(windowShown());
  EXPECT_EQ(s.text(7, 19, 61), "Opcja \"Aktualizacja\" menu posiada dwie pod-");
  EXPECT_TRUE(s.frequencies().empty());
  s.press(keys::Esc);
  EXPECT_TRUE(probe::mainScreenShown(s.screen()));
  EXPECT_EQ(probe::highlightedItem(s.screen()), 1);
}

TEST_F(HelpTest, EscGivesTheMainMenuWithItemOneAndNoPreview) {
  openHelp(3);
  s.press(keys::Esc);
  EXPECT_TRUE(probe::mainScreenShown(s.screen()));
  EXPECT_EQ(probe::highlightedItem(s.screen()), 1);
  EXPECT_FALSE(probe::previewShown(s.screen()));
  EXPECT_FALSE(windowShown());
  EXPECT_TRUE(s.coloured(10, 18, 61, 7, 7));
  // The main menu works again, its F1 included.
  s.press(keys::Right);
  s.press(keys::F1);
  EXPECT_TRUE(windowShown());
  EXPECT_EQ(s.text(8, 19, 29), "Opcja \"Zasa");
}

}  // namespace
}  // namespace lk
