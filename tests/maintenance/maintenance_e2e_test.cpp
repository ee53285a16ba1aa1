// Test maintenance in a real terminal, against the real binary: a test typed with Polish letters is
// saved, a test is deleted, and the files are read back byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>

#include "harness/TrainerRig.h"
#include "harness/VtHarness.h"

namespace lk::e2e {
namespace {

namespace fs = std::filesystem;

std::string rec(int n, const std::string& text) { return std::to_string(n) + ",\"" + text + "\"\r\n"; }

class MaintenanceInATerminal : public TrainerRig {
 protected:
  MaintenanceInATerminal() : TrainerRig("/tmp/lk-e2e-maintenance-XXXXXX") {}
  void SetUp() override {
    TrainerRig::SetUp();
    if (HasFatalFailure()) return;
    write("ZASADY.TXT", "Zasady.\r\n*\r\n");
  }
  bool inMainMenu() const {
    return mainMenuFrameShown() && vt_->text(23, 66, 75) == "ESC - Exit" && vt_->cgaBackground(2, 5) == 7;
  }

  // Starts the trainer, passes the title screen when there is one, and opens the update menu.
  VtHarness& openUpdateMenu() {
    startTrainer({{"SHELL", "/bin/sh"}, {"HOME", dir_}, {"ENV", ""}}, {"COMSPEC"});
    VtHarness& vt = passTitle([&] { return inMainMenu(); });
    vt.sendKeys(key::End);
    vt.waitQuiet();
    vt.sendKeys(key::Enter);
    EXPECT_TRUE(vt.waitFor([&] { return vt.text(4, 54, 64) == "Dopisywanie" && vt.cgaBackground(4, 54) == 7; }))
        << vt.screenText();
    vt.waitQuiet();
    return vt;
  }
};

TEST_F(MaintenanceInATerminal, ATestTypedWithPolishLettersIsSaved) {
  write("TEST.TXT", rec(1, "@") + rec(1, "Kot.") + rec(1, "*"));
  write("RAPORT", "1\r\n");
  VtHarness& vt = openUpdateMenu();
  vt.sendKeys("d");
  ASSERT_TRUE(vt.waitForText(25, 13, " ENTER - nowy wiersz,   ESC - koniec wprowadzania tekstu. ")) << vt.screenText();
  vt.waitQuiet();

  vt.sendText("Źdźbło żyta, góra i ćma.");
  vt.sendKeys(key::Enter);
  vt.sendText("Łódź.");
  ASSERT_TRUE(vt.waitForText(5, 6, "Łódź.")) << vt.screenText();
  EXPECT_EQ(vt.text(4, 6, 29), "Źdźbło żyta, góra i ćma.");
  EXPECT_EQ(vt.cgaForeground(4, 6), 15);
  EXPECT_EQ(vt.cgaBackground(4, 6), 1);
  EXPECT_EQ(vt.cursor(), std::make_pair(5, 11));
  vt.waitQuiet();
  vt.sendKeys(key::Esc);
  ASSERT_TRUE(vt.waitForText(14, 30, "Zapisać na dysk")) << vt.screenText();
  EXPECT_TRUE(vt.blink(14, 50));
  vt.waitQuiet();
  vt.sendKeys("t");
  ASSERT_TRUE(vt.waitFor([&] { return inMainMenu(); }, std::chrono::milliseconds(8000))) << vt.screenText();

  // clang-format off
  const std::string line1 = "\xA0" "d" "\xA6" "b" "\x92" "o \xA7yta, g\xA2ra i \x8Dma." + std::string(44, ' ');
  // clang-format on
  EXPECT_EQ(read("TEST.TXT"), rec(1, "@") + rec(1, "Kot.") + rec(1, "*") + rec(2, "@") + rec(2, line1) +
                                  // clang-format off
                                  rec(2, "\x9C\xA2" "d" "\xA6.") + rec(2, "*"));
  // clang-format on
  EXPECT_EQ(read("RAPORT"), "2\r\n");
  EXPECT_FALSE(fs::exists(path("RAPORT.TMP")));
}

TEST_F(MaintenanceInATerminal, ATestIsDeletedAndTheOthersMoveUp) {
  write("TEST.TXT", rec(1, "@") + rec(1, "Raz.") + rec(1, "*") + rec(2, "@") + rec(2, "Dwa \xA7\xA2\x92w.") +
                        rec(2, "*") + rec(3, "@") + rec(3, "Trzy.") + rec(3, "*"));
  write("RAPORT", "3\r\n");
  VtHarness& vt = openUpdateMenu();
  vt.sendKeys("u");
  ASSERT_TRUE(vt.waitForText(6, 22, "Podaj numer testu do usunięcia:")) << vt.screenText();
  EXPECT_EQ(vt.text(2, 51, 64), "Usuwanie testu");
  vt.waitQuiet();
  vt.sendKeys("1");
  ASSERT_TRUE(vt.waitForText(6, 55, "1")) << vt.screenText();
  vt.sendKeys(key::Enter);
  ASSERT_TRUE(vt.waitForText(14, 29, "Czy napewno usunąć")) << vt.screenText();
  vt.waitQuiet();
  vt.sendKeys("t");
  ASSERT_TRUE(vt.waitForText(6, 37, "USUNIĘTE !", std::chrono::milliseconds(8000))) << vt.screenText();
  ASSERT_TRUE(vt.waitFor([&] { return inMainMenu(); }, std::chrono::milliseconds(8000))) << vt.screenText();

  EXPECT_EQ(read("TEST.TXT"),
            rec(1, "@") + rec(1, "Dwa \xA7\xA2\x92w.") + rec(1, "*") + rec(2, "@") + rec(2, "Trzy.") + rec(2, "*"));
  EXPECT_EQ(read("RAPORT"), "2\r\n");
  EXPECT_FALSE(fs::exists(path("TEST.TMP")));
  EXPECT_FALSE(fs::exists(path("RAPORT.TMP")));
}

}  // namespace
}  // namespace lk::e2e
