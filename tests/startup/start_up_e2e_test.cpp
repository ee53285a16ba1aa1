// The real trainer in a real pseudo-terminal: the title screen and the missing-file message as a
// terminal shows them, and the way out of each.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness/TrainerRig.h"
#include "harness/VtHarness.h"

namespace lk::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class StartUpE2e : public TrainerRig {
 protected:
  StartUpE2e() : TrainerRig("/tmp/lk-startup-e2e-XXXXXX") {}
  void writeDataFiles() {
    for (const char* name : {"TEST.TXT", "ZASADY.TXT", "RAPORT"}) write(name, "");
  }
  VtHarness& start() { return startTrainer({{"SDL_AUDIODRIVER", "dummy"}}); }
  // The exit status of a program that should have ended by now.
  int endedWith() {
    EXPECT_TRUE(vt_->waitExit(5s));
    return vt_->exitCode().value_or(-1);
  }
};

TEST_F(StartUpE2e, TitleScreenShowsTheRaisedBoxAndEscapeEnds) {
  writeDataFiles();
  VtHarness& vt = start();
  ASSERT_TRUE(vt.waitForText(16, 50, "(ENTER)")) << vt.screenText();
  ASSERT_TRUE(vt.waitQuiet());
  EXPECT_EQ(vt.text(8, 22, 24), "┌──");
  EXPECT_EQ(vt.text(8, 56, 58), "──┐");
  EXPECT_EQ(vt.text(9, 29, 51), "S P R A W D Z I A N   Z");
  EXPECT_EQ(vt.text(11, 36, 45), "LEKSOTRONU");
  // Our own wording for the author and the copyright, as the terminal shows it (16 and 26 cells).
  EXPECT_EQ(vt.text(13, 33, 48), "Zespół Leksotron");
  EXPECT_EQ(vt.text(15, 28, 53), "(C) Projekt Leksotron 2026");
  EXPECT_EQ(vt.text(16, 22, 23), "└─");
  // Yellow on blue, the copyright in white, "(ENTER)" blinking light grey on blue.
  EXPECT_EQ(vt.cgaForeground(11, 36), 14);
  EXPECT_EQ(vt.cgaBackground(11, 36), 1);
  EXPECT_EQ(vt.cgaForeground(15, 28), 15);
  EXPECT_TRUE(vt.blink(16, 50));
  EXPECT_EQ(vt.cgaForeground(16, 50), 7);
  EXPECT_EQ(vt.cgaBackground(16, 50), 1);
  EXPECT_FALSE(vt.blink(11, 36));
  // The black shadow on the light grey screen.
  EXPECT_EQ(vt.cgaBackground(12, 59), 0);
  EXPECT_EQ(vt.cgaBackground(17, 40), 0);
  EXPECT_EQ(vt.cgaBackground(17, 23), 7);
  EXPECT_EQ(vt.cgaBackground(3, 3), 7);
  EXPECT_FALSE(vt.cursorVisible());

  vt.sendKeys(key::Esc);
  EXPECT_EQ(endedWith(), 0);
}

TEST_F(StartUpE2e, MissingFileMessageNamesTheFileAndAKeyEnds) {
  writeDataFiles();
  fs::remove(path("ZASADY.TXT"));
  VtHarness& vt = start();
  ASSERT_TRUE(vt.waitForText(14, 35, "ZASADY.TXT !")) << vt.screenText();
  ASSERT_TRUE(vt.waitQuiet());
  EXPECT_EQ(vt.text(12, 24, 25), "┌─");
  EXPECT_EQ(vt.text(16, 54, 55), "─┘");
  EXPECT_EQ(vt.text(13, 29, 50), "W katalogu brak zbioru");
  EXPECT_EQ(vt.text(15, 28, 51), "Naciśnij dowolny klawisz");
  EXPECT_EQ(vt.cgaForeground(13, 29), 15);
  EXPECT_EQ(vt.cgaBackground(13, 29), 4);
  EXPECT_TRUE(vt.blink(14, 35));
  EXPECT_FALSE(vt.blink(13, 29));
  EXPECT_EQ(vt.cgaBackground(17, 30), 0);  // the box's shadow
  EXPECT_EQ(vt.text(11, 36, 45).find("LEKSOTRONU"), std::string::npos);

  vt.sendKeys("x");
  EXPECT_EQ(endedWith(), 0);
}

}  // namespace
}  // namespace lk::e2e
