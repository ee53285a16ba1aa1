// The screens the main menu leads to without a test being taken, in a real terminal: the rules
// viewer, the help window, the exit menu, and a round trip through a real /bin/sh.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "harness/TrainerRig.h"
#include "harness/VtHarness.h"

namespace lk::e2e {
namespace {

using namespace std::chrono_literals;

// Mazovia bytes of our own rules page: "ó" in blue, "rz" in red.
const std::string kRules =
    "Pisz \"\xa2\" w wyrazie g\xa2ra, a @rz@ w wyrazie morze.\r\n"
    "Druga linia strony.\r\n"
    "*\r\n"
    "Strona druga.\r\n"
    "*\r\n";

class MenuScreensInATerminal : public TrainerRig {
 protected:
  MenuScreensInATerminal() : TrainerRig("/tmp/lk-e2e-menu-XXXXXX") {}
  void SetUp() override {
    TrainerRig::SetUp();
    if (HasFatalFailure()) return;
    write("TEST.TXT", "");
    write("RAPORT", "0\r\n");
    write("ZASADY.TXT", kRules);
  }

  // Starts the trainer and brings it to the main menu (past the title screen, when there is one).
  VtHarness& startInMainMenu() {
    startTrainer({{"SHELL", "/bin/sh"}, {"HOME", dir_}, {"ENV", ""}}, {"COMSPEC"});
    return passTitle([&] { return inMainMenu(); });
  }
  bool inMainMenu() const {
    return mainMenuFrameShown() && vt_->text(2, 69, 77) == "F1 - help" && vt_->text(13, 27, 33) != "Wyjście";
  }
  // The banner wherever the terminal shows it: white on blue, then red on light grey.
  bool bannerColoured() const {
    for (int r = 1; r < vt_->rows(); ++r) {
      if (vt_->text(r, 1, 29) != "TEST Z LEKSOTRONU - Dos Shell") continue;
      return vt_->cgaForeground(r, 1) == 15 && vt_->cgaBackground(r, 1) == 1 && vt_->cgaForeground(r + 1, 4) == 4 &&
             vt_->cgaBackground(r + 1, 4) == 7;
    }
    return false;
  }
  bool highlighted(int row, int c1, int c2) const {
    for (int c = c1; c <= c2; ++c)
      if (vt_->cgaForeground(row, c) != 0 || vt_->cgaBackground(row, c) != 7) return false;
    return true;
  }
};

TEST_F(MenuScreensInATerminal, RulesPageWithBlueAndRedEmphasis) {
  VtHarness& vt = startInMainMenu();
  vt.sendKeys(key::Right);
  vt.sendKeys(key::Enter);
  ASSERT_TRUE(vt.waitForText(2, 34, "ZASADY PISOWNI")) << vt.screenText();
  vt.waitQuiet();
  EXPECT_EQ(vt.text(2, 69, 78), "Strona  1 ");
  EXPECT_EQ(vt.cgaForeground(2, 34), 15);
  EXPECT_EQ(vt.cgaBackground(2, 34), 1);
  const std::string first = "Pisz ó w wyrazie góra, a rz w wyrazie morze.";
  EXPECT_EQ(vt.text(3, 2, 45), first);
  EXPECT_EQ(vt.cgaForeground(3, 2), 0);
  EXPECT_EQ(vt.cgaBackground(3, 2), 7);
  EXPECT_EQ(vt.cgaForeground(3, 7), 1);  // ó in blue
  EXPECT_EQ(vt.cgaBackground(3, 7), 7);
  EXPECT_EQ(vt.cgaForeground(3, 8), 0);
  for (int c : {27, 28}) {  // rz in red
    EXPECT_EQ(vt.cgaForeground(3, c), 4) << c;
    EXPECT_EQ(vt.cgaBackground(3, c), 7) << c;
  }
  EXPECT_EQ(vt.cgaForeground(3, 30), 0);
  EXPECT_EQ(vt.text(4, 2, 20), "Druga linia strony.");
  EXPECT_EQ(vt.text(24, 13, 32), "Esc - powrót do Menu");
  EXPECT_EQ(vt.cgaBackground(24, 2), 1);

  vt.sendKeys(key::F1);  // an ordinary key here: the next page, not a help window
  ASSERT_TRUE(vt.waitForText(3, 2, "Strona druga.")) << vt.screenText();
  EXPECT_TRUE(vt.waitForText(24, 31, "Esc - powrót do Menu"));
  EXPECT_EQ(vt.text(2, 69, 78), "Strona  2 ");
  vt.sendKeys(key::Esc);
  EXPECT_TRUE(vt.waitFor([&] { return inMainMenu(); })) << vt.screenText();
}

TEST_F(MenuScreensInATerminal, HelpWindowIsGreenWithAShadowUnderTheBar) {
  VtHarness& vt = startInMainMenu();
  vt.sendKeys(key::F1);
  ASSERT_TRUE(vt.waitForText(5, 34, " Objaśnienie ")) << vt.screenText();
  vt.waitQuiet();
  EXPECT_EQ(vt.text(7, 19, 50), "Opcja \"Wybór testu\" menu posiada");
  EXPECT_EQ(vt.text(22, 19, 23), "(ESC)");
  EXPECT_EQ(vt.text(5, 17, 17) + vt.text(22, 62, 62), "╔╝");
  for (auto [row, col] : {std::pair{5, 17}, {10, 30}, {21, 61}, {22, 40}}) {
    EXPECT_EQ(vt.cgaForeground(row, col), 15) << row << ", " << col;
    EXPECT_EQ(vt.cgaBackground(row, col), 2) << row << ", " << col;
  }
  for (auto [row, col] : {std::pair{6, 63}, {22, 64}, {23, 19}, {23, 64}})
    EXPECT_EQ(vt.cgaBackground(row, col), 0) << row << ", " << col;
  EXPECT_EQ(vt.cgaBackground(5, 63), 7);
  EXPECT_EQ(vt.cgaBackground(23, 10), 7);
  EXPECT_EQ(vt.text(23, 2, 79), std::string(78, ' '));
  // The bar stays, with its highlight.
  EXPECT_EQ(vt.text(2, 4, 16), " Wybór testu ");
  EXPECT_TRUE(highlighted(2, 4, 16));

  vt.sendKeys(key::Esc);
  EXPECT_TRUE(vt.waitFor([&] { return inMainMenu() && vt.cgaBackground(10, 30) == 7; })) << vt.screenText();
}

TEST_F(MenuScreensInATerminal, ExitMenuMovesItsHighlightAndWyjscieEndsTheProgram) {
  VtHarness& vt = startInMainMenu();
  vt.sendKeys(key::Esc);
  ASSERT_TRUE(vt.waitForText(13, 27, "Wyjście           OS Shell")) << vt.screenText();
  vt.waitQuiet();
  EXPECT_TRUE(highlighted(13, 27, 37));
  EXPECT_EQ(vt.text(23, 66, 75), "ESC - Menu");
  EXPECT_EQ(vt.cgaForeground(2, 5), 7);  // the bar is dimmed
  EXPECT_EQ(vt.cgaBackground(2, 5), 1);
  EXPECT_FALSE(vt.blink(2, 69));
  vt.sendKeys(key::Right);
  EXPECT_TRUE(vt.waitFor([&] { return highlighted(13, 45, 55); })) << vt.screenText();
  EXPECT_EQ(vt.cgaForeground(13, 27), 14);  // the W of Wyjście in yellow
  vt.sendKeys("w");
  ASSERT_TRUE(vt.waitExit()) << vt.screenText();
  EXPECT_EQ(vt.exitCode(), 0);
}

TEST_F(MenuScreensInATerminal, OsShellRoundTripThroughARealShell) {
  VtHarness& vt = startInMainMenu();
  ASSERT_TRUE(vt.altScreen());
  vt.sendKeys(key::Esc);
  ASSERT_TRUE(vt.waitForText(13, 27, "Wyjście")) << vt.screenText();
  vt.sendKeys("o");
  // The interpreter has the terminal in its normal mode, under the banner.
  ASSERT_TRUE(vt.waitFor([&] { return vt.lineMode(); }, 5s)) << vt.screenText();
  ASSERT_TRUE(vt.waitForTextAnywhere("TEST Z LEKSOTRONU - Dos Shell")) << vt.screenText();
  EXPECT_TRUE(vt.waitForTextAnywhere("   Wpisz EXIT w celu powrotu do programu   ")) << vt.screenText();
  EXPECT_TRUE(bannerColoured()) << vt.screenText();
  vt.sendKeys("echo zostawione w powloce\r");
  ASSERT_TRUE(vt.waitForTextAnywhere("echo zostawione w powloce")) << vt.screenText();
  vt.waitQuiet();
  vt.sendKeys("exit\r");
  // Back: the main menu drawn anew on the program's own screen, nothing of the shell on it.
  ASSERT_TRUE(vt.waitFor([&] { return vt.altScreen() && inMainMenu(); })) << vt.screenText();
  vt.waitQuiet();
  EXPECT_FALSE(vt.lineMode());
  EXPECT_EQ(vt.screenText().find("zostawione"), std::string::npos);
  EXPECT_TRUE(highlighted(2, 4, 16));
  EXPECT_EQ(vt.cgaBackground(12, 40), 7);
  EXPECT_FALSE(vt.cursorVisible());
  // And it still answers: ESC opens the exit menu again.
  vt.sendKeys(key::Esc);
  EXPECT_TRUE(vt.waitForText(13, 27, "Wyjście")) << vt.screenText();
}

}  // namespace
}  // namespace lk::e2e
