// The review in the real program, in a real terminal, on three days of the calendar as faketime
// makes them: a test with two wrong words makes them due, the fourth item of the kind box reviews
// them in their sentence, answers move them to later days and the next day brings them back, and
// `leksotron --wyniki` shows it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness/OneTestRig.h"
#include "harness/VtHarness.h"

namespace lk::e2e {
namespace {

using namespace std::chrono_literals;

// libfaketime itself, preloaded: the faketime wrapper names a semaphore after its process and, with
// many tests at once, fails now and then with "sem_open: File exists" instead of running the program.
std::string faketimeLibrary() {
  for (const char* arch : {"x86_64-linux-gnu", "aarch64-linux-gnu", "i386-linux-gnu", "arm-linux-gnueabihf"}) {
    const std::string path = std::string("/usr/lib/") + arch + "/faketime/libfaketime.so.1";
    if (::access(path.c_str(), R_OK) == 0) return path;
  }
  return {};
}

class ReviewOnThreeDays : public OneTestRig {
 protected:
  ReviewOnThreeDays() : OneTestRig("/tmp/lk-review-e2e-XXXXXX") {}
  void SetUp() override {
    if (faketimeLibrary().empty()) GTEST_SKIP() << "needs libfaketime (Debian package faketime) to set the date";
    if (::access("/usr/share/zoneinfo/Europe/Warsaw", R_OK) != 0)
      GTEST_SKIP() << "needs the time zone Europe/Warsaw (Debian package tzdata) for the local dates it checks";
    OneTestRig::SetUp();
  }

  // The trainer started on that day at 10:00 in Warsaw, at its main menu.
  VtHarness& startOn(const std::string& date) {
    Launch l;
    l.program = LK_BINARY_DIR "/leksotron";
    l.env = {{"LOGNAME", "pupil"},
             {"TZ", "Europe/Warsaw"},
             {"LD_PRELOAD", faketimeLibrary()},
             {"FAKETIME", "@" + date + " 10:00:00"},
             {"FAKETIME_DONT_FAKE_MONOTONIC", "1"}};
    launch(std::move(l));
    return passTitle([&] { return mainMenuShown(); }, {.timeout = 10s, .quietBeforeEnter = true});
  }
  void openReview(VtHarness& vt) {
    vt.sendKeys(key::Enter);
    ASSERT_TRUE(vt.waitForText(6, 34, "Rodzaj testu")) << vt.screenText();
    vt.sendKeys(key::End);
    ASSERT_TRUE(vt.waitForText(11, 26, " 4. powtórka twoich błędów ")) << vt.screenText();
    vt.waitQuiet();
    vt.sendKeys(key::Enter);
  }
  // With the review showing `rows` from row 4 and nothing below them, on to the first gap, answering.
  void answerTheReview(VtHarness& vt, const std::vector<std::string>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
      ASSERT_TRUE(vt.waitForText(4 + static_cast<int>(i), 5, rows[i])) << vt.screenText();
    EXPECT_EQ(vt.text(4 + static_cast<int>(rows.size()), 5, 25), std::string(21, ' ')) << vt.screenText();
    vt.waitQuiet();
    vt.sendKeys(key::Enter);
    ASSERT_TRUE(vt.waitForText(22, 61, " F1/F2 - pomoc ")) << vt.screenText();
  }
  void backToTheMenu(VtHarness& vt) {
    EXPECT_TRUE(vt.waitForTextAnywhere("Zrobiłeś")) << vt.screenText();
    vt.sendKeys(key::Esc);
    EXPECT_TRUE(vt.waitFor([&] { return mainMenuShown(); }, 5s)) << vt.screenText();
    vt.waitQuiet();
  }
  std::string report(const std::string& date) const {
    return OneTestRig::report(
        {"TZ=Europe/Warsaw", "LD_PRELOAD=" + faketimeLibrary(), "FAKETIME=@" + date + " 10:00:00"});
  }
};

TEST_F(ReviewOnThreeDays, TwoWrongWordsAreReviewedAndComeBackOnTheirDays) {
  // Monday: test 1 with «Ósemka» and «góry» wrong, then both reviewed at once and answered right.
  {
    VtHarness& vt = startOn("2027-01-04");
    ASSERT_NO_FATAL_FAILURE(beginTheTest(vt));
    vt.sendText("óuuu");
    backToTheMenu(vt);
    EXPECT_TRUE(read("POWTORKA.CSV").starts_with("czas,użytkownik,zdarzenie,rodzaj,wyraz,wiersz,ocena\r\n"));

    openReview(vt);
    ASSERT_TRUE(vt.waitForText(2, 5, "Powtórka")) << vt.screenText();
    ASSERT_NO_FATAL_FAILURE(answerTheReview(vt, {"_semka ułoży, u góry.", "Ósemka ułoży, u g_ry."}));
    vt.sendText("Ó");
    ASSERT_TRUE(vt.waitForText(4, 5, "Ósemka")) << vt.screenText();
    vt.sendKeys(key::F1);  // a hint: Hard, and no tune to wait for
    vt.sendText("ó");
    backToTheMenu(vt);
    // Nothing more today: the box says when.
    openReview(vt);
    EXPECT_TRUE(vt.waitForText(11, 28, "Nie masz nic do powtórki.")) << vt.screenText();
    EXPECT_TRUE(vt.waitForText(13, 31, "Następna: 05.01.2027")) << vt.screenText();
    EXPECT_TRUE(vt.waitFor([&] { return mainMenuShown(); }, 6s)) << vt.screenText();
  }
  // Tuesday: both again; «Ósemka» right, «góry» wrong.
  {
    VtHarness& vt = startOn("2027-01-05");
    openReview(vt);
    ASSERT_NO_FATAL_FAILURE(answerTheReview(vt, {"_semka ułoży, u góry.", "Ósemka ułoży, u g_ry."}));
    vt.sendText("Ó");
    ASSERT_TRUE(vt.waitForText(4, 5, "Ósemka")) << vt.screenText();
    vt.sendText("u");
    backToTheMenu(vt);
  }
  // Wednesday: «góry» alone (Ósemka waits for Thursday); right after a hint.
  {
    VtHarness& vt = startOn("2027-01-06");
    openReview(vt);
    ASSERT_NO_FATAL_FAILURE(answerTheReview(vt, {"Ósemka ułoży, u g_ry."}));
    vt.sendKeys(key::F1);
    vt.sendText("ó");
    backToTheMenu(vt);
    openReview(vt);
    EXPECT_TRUE(vt.waitForText(13, 31, "Następna: 07.01.2027")) << vt.screenText();
  }

  const std::string log = read("POWTORKA.CSV");
  const std::string row = "pupil,powtórka,u/ó,";
  EXPECT_NE(log.find("2027-01-04T10:0"), std::string::npos) << log;
  EXPECT_NE(log.find("+01:00," + row + "góry,\"Ósemka ułoży, u góry.\",źle\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("2027-01-06T10:0"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1 + 2 + 2 + 2 + 1) << log;

  const std::string wednesday = report("2027-01-06"), thursday = report("2027-01-07");
  EXPECT_NE(wednesday.find("  pupil: do powtórki dziś 0, opanowane 0 z 2\n"), std::string::npos) << wednesday;
  EXPECT_NE(thursday.find("  pupil: do powtórki dziś 2, opanowane 0 z 2\n"), std::string::npos) << thursday;
}

}  // namespace
}  // namespace lk::e2e
