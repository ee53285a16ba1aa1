// The exit menu as a user meets it: ESC in the main menu opens it over the dimmed main screen;
// "Wyjście" ends the program, "OS Shell" runs the command interpreter and comes back to a main menu
// drawn anew; ESC goes back at once.
#include <gtest/gtest.h>

#include <optional>

#include "frame/Program.h"
#include "frame/Screens.h"
#include "platform/testkit/Scenario.h"
#include "support/Cases.h"
#include "support/MainMenuProbe.h"
#include "support/ScreenPicture.h"

namespace lk {
namespace {

using testcases::PrintTo;

constexpr double kClick = 1900;
constexpr double kErrorBeep = 500;

class ExitMenuTest : public ::testing::Test {
 protected:
  // Starts the main menu, presses the keys and then ESC.
  void openExitMenu(std::initializer_list<Key> inMainMenu = {}) {
    go_.runExitMenu = runExitMenu;
    go_.showMainHelp = showMainHelp;
    go_.fileErrorHandler = fileErrorHandler;
    s.start([this](Pc& pc) { return runProgram(pc, go_); });
    s.press(inMainMenu);
    s.clearTones();
    s.press(keys::Esc);
  }

  // The exit menu item drawn in highlight colours (0 on 7), or 0 when none is.
  int highlighted() const {
    bool leave = s.coloured(13, 27, 37, 0, 7), shell = s.coloured(13, 45, 55, 0, 7);
    return leave && !shell ? 1 : shell && !leave ? 2 : 0;
  }
  bool exitMenuShown() const { return s.text(13, 27, 33) == "Wyjście" && s.text(13, 45, 52) == "OS Shell"; }

  Scenario s;
  Destinations go_;
};

TEST_F(ExitMenuTest, OpensOverTheDimmedMainScreenWithWyjscieHighlighted) {
  openExitMenu();
  // The bar dimmed, nothing blinking or yellow; the status line leads back to the menu, only its
  // movement keys dimmed; the single-line box without a shadow, "Wyjście" highlighted over 11 cells
  // and "OS Shell" white with a yellow "O".
  EXPECT_TRUE(shows(s.screen(), {1, 1}, R"(
╔═════════════════════════════TEST Z LEKSOTRONU════════════════════════════════╗
║   Wybór testu              Zasady pisowni           Aktualizacja  F1 - help  ║
╚══════════════════════════════════════════════════════════════════════════LKS═╝








                        ┌──────────────────────────────┐
                        │ Wyjście           OS Shell   │
                        └──────────────────────────────┘








     Wybór: PgUp, PgDn, Home, End lub →, ←, potwierdzenie ENTER, ESC - Menu

)",
                    R"(
ffffffffffffffffffffffffffffffWWWWWWWWWWWWWWWWWfffffffffffffffffffffffffffffffff
ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff
fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffWWWff
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
........................WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW........................
........................WWhhhhhhhhhhhWWWWWWWYWWWWWWWWWWW........................
........................WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW........................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
.ffffWWWWWWfffffffffffffffffffffffffffWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW.
................................................................................
................................................................................)"));
  EXPECT_EQ(s.screen().codes(13, 26, 26), chr(0));
  EXPECT_EQ(s.frequencies(), std::vector<double>{kClick});
  EXPECT_FALSE(s.screen().cursor().visible);
}

TEST_F(ExitMenuTest, TheAktualizacjaPreviewIsHidden) {
  openExitMenu({keys::End});
  EXPECT_FALSE(probe::previewShown(s.screen()));
  EXPECT_TRUE(shows(s.screen(), {2, 50}, R"(
     Aktualizacja
═══════════════════


)",
                    R"(
fffffffffffffffffff
fffffffffffffffffff
...................
...................
...................)"));
}

struct KeyCase {
  const char* name;
  std::vector<Key> before;
  Key key;
  int highlighted;
  std::vector<double> heard;
};

class ExitMenuKeys : public ExitMenuTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ExitMenuKeys, ActAsTheTableSays) {
  const KeyCase& c = GetParam();
  openExitMenu();
  for (Key k : c.before) s.press(k);
  s.clearTones();
  s.press(c.key);
  ASSERT_FALSE(s.ended());
  EXPECT_TRUE(exitMenuShown());
  EXPECT_EQ(highlighted(), c.highlighted);
  EXPECT_EQ(s.frequencies(), c.heard);
  // The item that is not highlighted shows its first letter in yellow.
  if (c.highlighted == 2) {
    EXPECT_TRUE(s.coloured(13, 27, 27, 14, 9));
    EXPECT_TRUE(s.coloured(13, 28, 37, 15, 9));
  } else {
    EXPECT_TRUE(s.coloured(13, 45, 45, 14, 9));
  }
  EXPECT_EQ(s.shell().interactiveRuns, 0);
  EXPECT_FALSE(s.coloured(10, 18, 61, 15, 10));  // no help window, whatever the key
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExitMenuKeys,
    ::testing::Values(
        KeyCase{"RightHighlightsOsShell", {}, keys::Right, 2, {kClick}},
        KeyCase{"RightAgainStaysAndClicks", {keys::Right}, keys::Right, 2, {kClick}},
        KeyCase{"LeftGoesBack", {keys::Right}, keys::Left, 1, {kClick}},
        KeyCase{"LeftOnWyjscieDoesNotWrap", {}, keys::Left, 1, {kClick}},
        KeyCase{"PgUpDoesNothing", {keys::Right}, keys::PgUp, 2, {}}, KeyCase{"PgDnDoesNothing", {}, keys::PgDn, 1, {}},
        KeyCase{"HomeDoesNothing", {keys::Right}, keys::Home, 2, {}}, KeyCase{"EndDoesNothing", {}, keys::End, 1, {}},
        KeyCase{"UpDoesNothing", {}, keys::Up, 1, {}}, KeyCase{"DownDoesNothing", {keys::Right}, keys::Down, 2, {}},
        KeyCase{"F1DoesNothing", {}, keys::F1, 1, {}}, KeyCase{"F2DoesNothing", {keys::Right}, keys::F2, 2, {}},
        KeyCase{"SpaceBeeps", {}, keys::Space, 1, {kErrorBeep}},
        KeyCase{"OtherLetterBeeps", {keys::Right}, Key::ch('x'), 2, {kErrorBeep}},
        KeyCase{"QuestionMarkBeepsLikeAnyOtherKey", {}, Key::ch('?'), 1, {kErrorBeep}},
        KeyCase{"CapitalBeeps", {}, Key::ch('S'), 1, {kErrorBeep}},
        KeyCase{"DigitBeeps", {}, Key::ch('1'), 1, {kErrorBeep}},
        KeyCase{"PolishLetterBeeps", {}, Key::ch(162), 1, {kErrorBeep}},
        KeyCase{"BackspaceBeeps", {}, keys::Backspace, 1, {kErrorBeep}}),
    caseName);

struct ConfirmCase {
  const char* name;
  std::vector<Key> keys;
  bool leaves;  // true: the end of the program; false: the command interpreter
};

class ExitMenuConfirm : public ExitMenuTest, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(ExitMenuConfirm, LeavesOrRunsTheShell) {
  const ConfirmCase& c = GetParam();
  openExitMenu();
  for (Key k : c.keys) s.press(k);
  if (c.leaves) {
    ASSERT_TRUE(s.ended());
    EXPECT_EQ(s.result().exitCode, 0);
    EXPECT_EQ(s.shell().roots, 1);  // "CD\": the root directory is the current one
    EXPECT_EQ(s.shell().interactiveRuns, 0);
    for (int r = 1; r <= 25; ++r) {
      EXPECT_TRUE(s.coloured(r, 1, 80, 7, 0)) << r;
      EXPECT_EQ(s.screen().codes(r), repeatChar(80, 0)) << r;
    }
  } else {
    ASSERT_FALSE(s.ended());
    EXPECT_EQ(s.shell().interactiveRuns, 1);
    EXPECT_EQ(s.shell().roots, 0);
    EXPECT_TRUE(probe::mainScreenShown(s.screen()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ExitMenuConfirm,
    ::testing::Values(ConfirmCase{"EnterOnWyjscie", {keys::Enter}, true},
                      ConfirmCase{"EnterOnOsShell", {keys::Right, keys::Enter}, false},
                      ConfirmCase{"SmallWWhileOsShellIsHighlighted", {keys::Right, Key::ch('w')}, true},
                      ConfirmCase{"CapitalW", {Key::ch('W')}, true},
                      ConfirmCase{"SmallOWhileWyjscieIsHighlighted", {Key::ch('o')}, false},
                      ConfirmCase{"CapitalOAfterMoving", {keys::Right, keys::Left, Key::ch('O')}, false}),
    caseName);

TEST_F(ExitMenuTest, EscGoesBackToTheMainMenuWithItemOneAndNoPreview) {
  openExitMenu({keys::End});
  s.press(keys::Right);
  s.press(keys::Esc);
  EXPECT_TRUE(probe::mainScreenShown(s.screen()));
  EXPECT_EQ(probe::highlightedItem(s.screen()), 1);
  EXPECT_FALSE(probe::previewShown(s.screen()));
  EXPECT_TRUE(s.coloured(13, 27, 52, 7, 7));  // the box is gone
  // F1 is the main menu's help again.
  s.press(keys::F1);
  EXPECT_EQ(s.text(5, 34, 46), " Objaśnienie ");
}

TEST_F(ExitMenuTest, TheShellRunsOnTheNormalTerminalUnderItsBannerAndComesBackToANewMainMenu) {
  struct Seen {
    std::optional<Screen> screen;
    bool suspended = false;
    int openFiles = -1;
  };
  static Seen seen;
  seen = {};
  Scenario* sc = &s;
  s.shell().whileInShell = [sc] {
    seen.screen = sc->screen();
    seen.suspended = sc->terminal().suspended();
    seen.openFiles = sc->pc().disk.openCount();
  };
  openExitMenu({keys::Right});
  s.press(Key::ch('o'));
  ASSERT_TRUE(seen.screen);
  const Screen& banner = *seen.screen;
  EXPECT_TRUE(seen.suspended);
  EXPECT_EQ(seen.openFiles, 0);
  // The banner on a blue screen (its second line red on light grey); the rest is blank.
  const Legend bannerInks = withInks({{'r', 4, 15}});
  EXPECT_TRUE(shows(banner, {1, 1}, R"(
TEST Z LEKSOTRONU - Dos Shell
   Wpisz EXIT w celu powrotu do programu
)",
                    R"(
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWfffffffffffffffffffffffffffffffffffffffffffffffffff
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrfffffffffffffffffffffffffffffffffffff
ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff)",
                    bannerInks));
  for (int r : {3, 12, 25}) {
    EXPECT_EQ(banner.codes(r), repeatChar(80, 0)) << r;
    EXPECT_TRUE(shows(banner, {r, 1}, "", std::string(80, 'f'))) << r;
  }
  // The interpreter's text would be white on black.
  EXPECT_EQ(banner.cursor().row, 3);
  EXPECT_EQ(banner.cursor().col, 1);
  EXPECT_TRUE(banner.cursor().visible);
  EXPECT_EQ(banner.foreground(), 15);
  EXPECT_EQ(banner.background(), 0);
  // Back: the terminal is the program's again and the main menu is drawn from scratch.
  EXPECT_EQ(s.shell().interactiveRuns, 1);
  EXPECT_EQ(s.terminal().suspends(), 1);
  EXPECT_FALSE(s.terminal().suspended());
  EXPECT_TRUE(probe::mainScreenShown(s.screen()));
  EXPECT_EQ(probe::highlightedItem(s.screen()), 1);
  EXPECT_FALSE(probe::previewShown(s.screen()));
  EXPECT_TRUE(s.coloured(12, 1, 80, 7, 7));
  EXPECT_FALSE(s.screen().cursor().visible);
  // And it works as before: ESC opens the exit menu again.
  s.press(keys::Esc);
  EXPECT_TRUE(exitMenuShown());
}

TEST_F(ExitMenuTest, AShellThatCannotBeStartedGoesToTheFileErrorHandler) {
  s.shell().failWith = 7;
  openExitMenu();
  s.press(Key::ch('o'));
  EXPECT_EQ(s.text(13, 30, 51), "Brak miejsca w pamięci");
  EXPECT_TRUE(s.coloured(13, 30, 51, 15, 4));
  EXPECT_FALSE(s.terminal().suspended());
  EXPECT_EQ(s.shell().interactiveRuns, 0);
  // The general error screen ends the program after a key.
  s.press(keys::Enter);
  ASSERT_TRUE(s.ended());
  EXPECT_EQ(s.result().exitCode, 0);
  EXPECT_EQ(s.shell().roots, 1);
}

TEST_F(ExitMenuTest, ResetsTheProgramStateBeforeItOpens) {
  s.writeFile("TEST.TXT", "");
  s.start([](Pc& pc) -> EndProgram {
    pc.disk.openFile("TEST.TXT", 'I', 1);
    runExitMenu(pc);
  });
  EXPECT_EQ(s.pc().disk.openCount(), 0);
  EXPECT_TRUE(exitMenuShown());
  s.press(keys::Esc);
  ASSERT_TRUE(s.ended());
  EXPECT_EQ(s.result().exitCode, Scenario::kRestarted);
}

}  // namespace
}  // namespace lk
