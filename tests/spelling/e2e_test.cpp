// A whole spelling test in a real terminal: the real program in a pseudo-terminal, Polish letters
// typed as UTF-8, the screen read back through a terminal emulator.
#include <gtest/gtest.h>

#include <string>

#include "collection/Records.h"
#include "harness/TrainerRig.h"
#include "harness/VtHarness.h"
#include "platform/Text.h"

namespace lk::e2e {
namespace {

using namespace std::chrono_literals;

class SpellingInATerminal : public TrainerRig {
 protected:
  SpellingInATerminal() : TrainerRig("/tmp/lk-spelling-e2e-XXXXXX") {}
  bool mainMenuShown() const { return mainMenuFrameShown() && vt_->cgaBackground(2, 5) == 7; }

  // Starts the trainer and brings it to the main menu, passing the title screen when there is one.
  VtHarness& startAtMainMenu() {
    startTrainer();
    return passTitle([&] { return mainMenuShown(); }, {.timeout = 10s, .quietBeforeEnter = true});
  }
};

TEST_F(SpellingInATerminal, RzTestWithPolishLettersTypedAsUtf8) {
  // «Ż» (a capital) and «ż» are widened one-letter gaps, «rz» a pair.
  write("TEST.TXT", recordBytes(1, "@") + recordBytes(1, fromUtf8("Żółw może rzec").text) + recordBytes(1, "*"));
  write("RAPORT", countBytes(1));
  write("ZASADY.TXT", "Zasady\r\n");
  VtHarness& vt = startAtMainMenu();

  vt.sendKeys(key::Enter);
  ASSERT_TRUE(vt.waitForText(6, 34, "Rodzaj testu")) << vt.screenText();
  vt.sendKeys(key::Down);
  vt.sendKeys(key::Down);
  ASSERT_TRUE(vt.waitFor([&] { return vt.cgaBackground(10, 27) == 7 && vt.cgaForeground(10, 27) == 0; }))
      << vt.screenText();
  EXPECT_EQ(vt.text(10, 26, 53), " 3. pisownia wyrazów z rz/ż ");
  vt.sendKeys(key::Enter);
  ASSERT_TRUE(vt.waitForText(6, 22, "Testów jest  1  wybierz nr.:")) << vt.screenText();
  vt.sendText("1");
  vt.sendKeys(key::Enter);

  ASSERT_TRUE(vt.waitForText(4, 5, "__ółw mo__e __ec")) << vt.screenText();
  EXPECT_EQ(vt.text(2, 51, 75), " Pisownia wyrazów z rz/ż ");
  EXPECT_EQ(vt.text(2, 5, 17), " Test nr.: 1 ");
  EXPECT_EQ(vt.cgaForeground(4, 5), 15);
  EXPECT_EQ(vt.cgaBackground(4, 5), 1);
  vt.sendKeys(key::Enter);
  ASSERT_TRUE(vt.waitForText(22, 61, " F1/F2 - pomoc ")) << vt.screenText();
  vt.waitQuiet();
  EXPECT_EQ(vt.cursor(), std::make_pair(4, 5));

  // A small «ż» for the capital: it blinks in white, then the capital stands in light red.
  vt.sendText("ż");
  ASSERT_TRUE(vt.waitFor([&] { return vt.text(4, 5, 5) == "ż" && vt.blink(4, 5); }, 2s)) << vt.screenText();
  EXPECT_EQ(vt.cgaForeground(4, 5), 15);
  EXPECT_EQ(vt.cgaBackground(4, 5), 1);
  ASSERT_TRUE(vt.waitFor([&] { return vt.text(4, 5, 5) == "Ż" && !vt.blink(4, 5); }, 5s)) << vt.screenText();
  EXPECT_EQ(vt.cgaForeground(4, 5), 12);
  EXPECT_EQ(vt.text(4, 6, 6), "_");  // the second cell of a widened gap stays

  vt.sendText("ż");
  ASSERT_TRUE(vt.waitForText(4, 13, "ż")) << vt.screenText();
  EXPECT_EQ(vt.cgaForeground(4, 13), 15);
  vt.sendText("r");
  ASSERT_TRUE(vt.waitForText(4, 17, "r")) << vt.screenText();
  vt.sendText("z");
  ASSERT_TRUE(vt.waitForText(12, 29, "Zrobiłeś  1  błąd !")) << vt.screenText();
  EXPECT_EQ(vt.text(4, 5, 20), "Ż_ółw moż_e rzec");
  EXPECT_EQ(vt.cgaForeground(12, 29), 15);
  EXPECT_EQ(vt.cgaBackground(12, 29), 4);
  EXPECT_EQ(vt.text(13, 24, 53), std::string(30, ' '));
  EXPECT_FALSE(vt.cursorVisible());

  vt.sendKeys(key::Esc);
  EXPECT_TRUE(vt.waitFor([&] { return mainMenuShown(); }, 5s)) << vt.screenText();
}

}  // namespace
}  // namespace lk::e2e
