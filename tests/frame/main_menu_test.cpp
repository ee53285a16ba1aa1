// The main menu as a user meets it: the screen, every key of its table with what is heard, the
// Aktualizacja preview, and the clean restart that brings it back whatever happened.
#include <gtest/gtest.h>
#include <malloc.h>

#include <filesystem>

#include "frame/MainMenu.h"
#include "frame/Program.h"
#include "furniture/Furniture.h"
#include "furniture/Restart.h"
#include "platform/testkit/Scenario.h"
#include "support/Cases.h"
#include "support/MainMenuProbe.h"
#include "support/ScreenPicture.h"

namespace lk {
namespace {

using testcases::PrintTo;

constexpr double kClick = 1900;
constexpr double kErrorBeep = 500;

class MainMenuTest : public ::testing::Test {
 protected:
  void startMenu(Destinations go = {}) {
    go_ = go;
    s.start([this](Pc& pc) { return runProgram(pc, go_); });
  }
  Scenario s;
  Destinations go_;
};

TEST_F(MainMenuTest, MainScreenIsDrawnCellForCell) {
  startMenu();
  // The title frame with the title and the author mark on it, the bar with item 1 highlighted and
  // the others white with a yellow first cell, "F1 - help" blinking, and the status line.
  EXPECT_TRUE(shows(s.screen(), {1, 1}, R"(
╔═════════════════════════════TEST Z LEKSOTRONU════════════════════════════════╗
║   Wybór testu              Zasady pisowni           Aktualizacja  F1 - help  ║
╚══════════════════════════════════════════════════════════════════════════LKS═╝



















     Wybór: PgUp, PgDn, Home, End lub →, ←, potwierdzenie ENTER, ESC - Exit

)",
                    R"(
ffffffffffffffffffffffffffffffWWWWWWWWWWWWWWWWWfffffffffffffffffffffffffffffffff
fffhhhhhhhhhhhhhffffffffffffYWWWWWWWWWWWWWWWfffffffffYWWWWWWWWWWWWWfBBBBBBBBBfff
fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffWWWff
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
................................................................................
................................................................................)"));
  // The frame's inside and the work area are blank cells (code 0).
  EXPECT_EQ(s.screen().codes(2, 2, 3), repeatChar(2, 0));
  EXPECT_EQ(s.screen().codes(12), repeatChar(80, 0));
  EXPECT_FALSE(s.screen().cursor().visible);
  EXPECT_FALSE(probe::previewShown(s.screen()));
  // Highlighting item 1 clicked once.
  EXPECT_EQ(s.frequencies(), std::vector<double>{kClick});
}

struct KeyCase {
  const char* name;
  std::vector<Key> before;  // keys that bring the menu to its starting point
  Key key;
  int selection;  // highlighted afterwards
  bool preview;
  std::vector<double> heard;
};

class MainMenuKeys : public MainMenuTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MainMenuKeys, MovesTheHighlightAsTheTableSays) {
  const KeyCase& c = GetParam();
  startMenu();
  for (Key k : c.before) s.press(k);
  s.clearTones();
  s.press(c.key);
  EXPECT_EQ(probe::highlightedItem(s.screen()), c.selection);
  EXPECT_EQ(probe::previewShown(s.screen()), c.preview);
  EXPECT_EQ(s.frequencies(), c.heard);
  // Whatever moved, the title frame's bottom line is whole where the preview is not.
  if (!c.preview) {
    EXPECT_EQ(s.screen().codes(3, 51, 67), repeatChar(17, 205));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MainMenuKeys,
    ::testing::Values(KeyCase{"LeftOnFirstWrapsToThirdWithPreview", {}, keys::Left, 3, true, {kClick}},
                      KeyCase{"LeftFromThirdHidesPreview", {keys::End}, keys::Left, 2, false, {kClick}},
                      KeyCase{"RightMovesOn", {}, keys::Right, 2, false, {kClick}},
                      KeyCase{"RightOnThirdWrapsAndHidesPreview", {keys::End}, keys::Right, 1, false, {kClick}},
                      KeyCase{"SpaceFromSecondShowsPreview", {keys::Right}, keys::Space, 3, true, {kClick}},
                      KeyCase{"SpaceOnThirdWraps", {keys::Right, keys::Space}, keys::Space, 1, false, {kClick}},
                      KeyCase{"EndGoesToThirdWithPreview", {}, keys::End, 3, true, {kClick}},
                      KeyCase{"PgDnGoesToThirdWithPreview", {}, keys::PgDn, 3, true, {kClick}},
                      KeyCase{"HomeGoesToFirst", {keys::End}, keys::Home, 1, false, {kClick}},
                      KeyCase{"PgUpGoesToFirst", {keys::End}, keys::PgUp, 1, false, {kClick}},
                      KeyCase{"HomeOnFirstClicksAgain", {}, keys::Home, 1, false, {kClick}},
                      KeyCase{"UpDoesNothing", {keys::Right}, keys::Up, 2, false, {}},
                      KeyCase{"F3DoesNothing", {keys::End}, keys::F3, 3, true, {}},
                      KeyCase{"LetterBeeps", {keys::Right}, Key::ch('a'), 2, false, {kErrorBeep}},
                      KeyCase{"CapitalBeeps", {}, Key::ch('W'), 1, false, {kErrorBeep}},
                      KeyCase{"PolishLetterBeeps", {keys::End}, Key::ch(167), 3, true, {kErrorBeep}},
                      KeyCase{"DigitBeeps", {}, Key::ch('1'), 1, false, {kErrorBeep}},
                      // Without a help page F1 means nothing, and the question mark that stands in for it beeps.
                      KeyCase{"QuestionMarkWithoutHelpBeeps", {keys::Right}, Key::ch('?'), 2, false, {kErrorBeep}}),
    caseName);

TEST_F(MainMenuTest, EnterRemovesTheHighlightAndStartsTheItemsScreen) {
  int started = 0;
  bool highlightGone = false;
  Destinations go;
  go.showRules = [&](Pc& pc) {
    ++started;
    highlightGone = probe::highlightedItem(pc.screen) == 0 && pc.screen.cell(2, 30).foreground() == 15;
    enterMainMenu(pc);
  };
  startMenu(go);
  s.press({keys::Right, keys::Enter});
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(highlightGone);
  // The clean restart: item 1 again, no preview.
  EXPECT_EQ(probe::highlightedItem(s.screen()), 1);
}

TEST_F(MainMenuTest, AScreenThatComesBackStillEndsInTheMainMenu) {
  Destinations go;
  go.runUpdateMenu = [](Pc&) {};
  startMenu(go);
  s.press({keys::End, keys::Enter});
  EXPECT_TRUE(probe::mainScreenShown(s.screen()));
  EXPECT_EQ(probe::highlightedItem(s.screen()), 1);
  EXPECT_FALSE(probe::previewShown(s.screen()));
}

TEST_F(MainMenuTest, EscapeWithoutAnExitMenuLeavesTheProgramTheNormalWay) {
  startMenu();
  s.press(keys::Esc);
  ASSERT_TRUE(s.ended());
  EXPECT_EQ(s.result().exitCode, 0);
  EXPECT_EQ(s.shell().roots, 1);  // "CD\" took the program to the root directory
  EXPECT_TRUE(s.coloured(1, 1, 80, 7, 0));
  EXPECT_EQ(s.screen().codes(12), repeatChar(80, 0));
}

class MainMenuHelpKeys : public MainMenuTest, public ::testing::WithParamInterface<Key> {};

// The question mark stands in for F1, which some terminals keep for their own help.
TEST_P(MainMenuHelpKeys, ShowTheHelpOfTheItemHighlightedAtThatMoment) {
  int helpFor = 0;
  Destinations go;
  go.showMainHelp = [&helpFor](Pc& pc, int item) {
    helpFor = item;
    pc.waitKey();
    enterMainMenu(pc);
  };
  startMenu(go);
  s.press({keys::Right, keys::Right});
  s.clearTones();
  s.press(GetParam());
  EXPECT_EQ(helpFor, 3);
  EXPECT_TRUE(s.frequencies().empty());
  s.press(keys::Esc);
  EXPECT_EQ(probe::highlightedItem(s.screen()), 1);
  EXPECT_FALSE(probe::previewShown(s.screen()));
}

INSTANTIATE_TEST_SUITE_P(Keys, MainMenuHelpKeys, ::testing::Values(keys::F1, Key::ch('?')), keyCaseName);

int openDescriptors() {
  int n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST_F(MainMenuTest, TenThousandCleanRestartsLeaveNothingBehind) {
  std::vector<const volatile char*> depths;
  Destinations go;
  go.chooseTestKind = [&depths](Pc& pc) {
    volatile char here = 0;
    depths.push_back(&here);
    pc.disk.openFile("TEST.TXT", 'A', 1);  // left open on purpose: the restart must close it
    enterMainMenu(pc);
  };
  depths.reserve(10001);
  startMenu(go);
  s.press(keys::Enter);
  int fds = 0;
  std::size_t heap = 0;
  for (int i = 0; i < 10000; ++i) {
    s.press(keys::Enter);
    if (i % 500 == 0) s.sound().clear();  // the test's recording of the clicks is not the program's memory
    if (i == 500) {
      fds = openDescriptors();
      heap = mallinfo2().uordblks;
    }
  }
  EXPECT_EQ(openDescriptors(), fds);
  EXPECT_EQ(s.pc().disk.openCount(), 0);
  EXPECT_LT(mallinfo2().uordblks, heap + 16 * 1024);
  ASSERT_EQ(depths.size(), 10001u);
  for (auto* d : depths) ASSERT_EQ(d, depths.front());
  EXPECT_TRUE(probe::mainScreenShown(s.screen()));
}

}  // namespace
}  // namespace lk
