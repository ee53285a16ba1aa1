// The journal of the real program in a real terminal: a test finished there leaves its row in the
// folder, a test cut off by SIGTERM leaves an abandoned one, and `leksotron --wyniki` reports them.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "harness/OneTestRig.h"
#include "harness/VtHarness.h"

namespace lk::e2e {
namespace {

using namespace std::chrono_literals;

const std::string kHeader =
    "czas,użytkownik,rodzaj,test,luki,uzupełnione,błędne litery,podpowiedzi,wynik,sekundy,wyrazy z błędami\r\n";

class JournalInATerminal : public OneTestRig {
 protected:
  JournalInATerminal() : OneTestRig("/tmp/lk-journal-e2e-XXXXXX") {}

  // From the start of the trainer to the first gap of u/ó test 1, answering.
  VtHarness& beginTest() {
    startTrainer({{"LOGNAME", "pupil"}});
    VtHarness& vt = passTitle([&] { return mainMenuShown(); }, {.timeout = 10s, .quietBeforeEnter = true});
    beginTheTest(vt);
    return vt;
  }
};

// The seconds of a journal that holds the header and one row: a time with its offset, then `before`,
// the seconds, `after`. -1 when it is not so.
int oneRow(const std::string& journal, const std::string& before, const std::string& after) {
  if (!journal.starts_with(kHeader)) return -1;
  const std::string row = journal.substr(kHeader.size());
  static constexpr std::string_view kTime = "dddd-dd-ddTdd:dd:dd+dd:dd,";
  if (row.size() < kTime.size()) return -1;
  for (std::size_t i = 0; i < kTime.size(); ++i) {
    const char c = row[i];
    const bool fits = kTime[i] == 'd' ? c >= '0' && c <= '9' : kTime[i] == '+' ? c == '+' || c == '-' : c == kTime[i];
    if (!fits) return -1;
  }
  const std::string rest = row.substr(kTime.size());
  if (!rest.starts_with(before) || !rest.ends_with(after + "\r\n")) return -1;
  const std::string seconds = rest.substr(before.size(), rest.size() - before.size() - after.size() - 2);
  if (seconds.empty() || seconds.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoi(seconds);
}

TEST_F(JournalInATerminal, AFinishedTestLeavesItsRowAndTheReportShowsItsWord) {
  VtHarness& vt = beginTest();
  ASSERT_FALSE(HasFatalFailure());
  vt.sendText("Ó");
  ASSERT_TRUE(vt.waitForText(4, 5, "Ó")) << vt.screenText();
  vt.sendText("u");
  vt.sendText("u");
  ASSERT_TRUE(vt.waitForText(4, 19, "u")) << vt.screenText();
  vt.sendText("u");  // wrong: the word is «góry»
  ASSERT_TRUE(vt.waitForText(12, 29, "Zrobiłeś  1  błąd !", 6s)) << vt.screenText();

  const std::string journal = read("WYNIKI.CSV");
  const int seconds = oneRow(journal, "pupil,u/ó,1,4,4,1,0,ukończony,", ",góry");
  EXPECT_GE(seconds, 2) << journal;  // the wrong letter alone stands for two seconds
  EXPECT_LE(seconds, 60);

  vt.sendKeys(key::Esc);
  EXPECT_TRUE(vt.waitFor([&] { return mainMenuShown(); }, 5s)) << vt.screenText();

  const std::string text = report();
  EXPECT_NE(text.find("Użytkownik: pupil (pisownia u/ó)\n  Testy: 1, ukończone: 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  Najczęściej mylone wyrazy:\n    góry: 1\n"), std::string::npos) << text;
}

TEST_F(JournalInATerminal, ATestCutOffBySigtermLeavesAnAbandonedRow) {
  VtHarness& vt = beginTest();
  ASSERT_FALSE(HasFatalFailure());
  vt.sendText("o");  // wrong: the word is «Ósemka»
  ASSERT_TRUE(vt.waitFor([&] { return vt.text(4, 5, 5) == "Ó" && !vt.blink(4, 5); }, 5s)) << vt.screenText();
  vt.kill(SIGTERM);
  ASSERT_TRUE(vt.waitExit(5s));
  const std::string journal = read("WYNIKI.CSV");
  EXPECT_GE(oneRow(journal, "pupil,u/ó,1,4,1,1,0,przerwany,", ",Ósemka"), 0) << journal;
}

}  // namespace
}  // namespace lk::e2e
