// The review on the real screens, with the review log on a real folder and a wall clock the test sets:
// a test with two wrong words makes them due, the fourth item of the kind box reviews them in their
// rows, the answers move them on to later days, and a pupil with nothing due is told so.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../spelling/Film.h"
#include "collection/Records.h"
#include "platform/FileReviewLog.h"
#include "platform/backends/PosixFileSystem.h"
#include "platform/testkit/Scenario.h"
#include "support/Cases.h"
#include "support/MainMenuProbe.h"
#include "support/ScreenPicture.h"
#include "support/SpellingData.h"
#include "support/SpellingProgram.h"

namespace lk {
namespace {

using testcases::PrintTo;

constexpr double kErrorBeep = 500;

using test::mz;
using test::spellingScreens;

Key letter(std::string_view utf8) { return Key::ch(byteAt(mz(utf8), 0)); }

const std::string kHeader = "czas,użytkownik,zdarzenie,rodzaj,wyraz,wiersz,ocena\r\n";
// 10:00 in Warsaw in winter on 2027-01-04 (day 20822), and the days after.
constexpr long long kMonday = 1799053200;
constexpr long long kDay = 86400;

// 1 (u/ó): gaps Ó, u, u, ó.   2 (rz/ż): R z, ż.
std::string collection() { return test::collectionOf({{"Ósemka ułoży, u góry."}, {"Rzeka może."}}); }

class Review : public ::testing::Test {
 protected:
  Review() {
    s.writeFile("TEST.TXT", collection());
    s.writeFile("RAPORT", countBytes(2));
    files = std::make_unique<PosixFileSystem>(s.dir().string());
    log = makeLog("ola");
    s.pc().setReviewLog(log.get());
    s.start([](Pc& pc) { return runProgram(pc, spellingScreens()); });
  }
  std::unique_ptr<FileReviewLog> makeLog(const std::string& user) {
    return std::make_unique<FileReviewLog>(
        *files,
        [this] {
          return WallTime{wall.load(), 3600};
        },
        user, errors);
  }
  void openReview() {
    s.press({keys::Enter, keys::End, keys::Enter});  // the kind box, its fourth item
  }
  // Test 1 of u/ó with «Ósemka» and «góry» wrong, to the main menu.
  void takeTestOneWithTwoWrongWords() {
    s.press({keys::Enter, keys::Enter});
    s.type("1");
    s.press({keys::Enter, keys::Enter});
    s.press({letter("ó"), Key::ch('u'), Key::ch('u'), Key::ch('u'), keys::Esc});
    ASSERT_TRUE(probe::mainScreenShown(s.screen()));
  }
  std::string reviewLog() const { return s.readFile("POWTORKA.CSV"); }

  std::atomic<long long> wall{kMonday};
  std::ostringstream errors;
  std::unique_ptr<PosixFileSystem> files;
  std::unique_ptr<FileReviewLog> log;  // outlive the program: the scenario goes first
  std::unique_ptr<FileReviewLog> other;
  Scenario s;
};

const std::string kMissedOsemka = "2027-01-04T10:00:00+01:00,ola,test,u/ó,Ósemka,\"Ósemka ułoży, u góry.\",źle\r\n";
const std::string kMissedGory = "2027-01-04T10:00:00+01:00,ola,test,u/ó,góry,\"Ósemka ułoży, u góry.\",źle\r\n";

TEST_F(Review, ATestWithTwoWrongWordsMakesThemDueAndTheReviewShowsThemInTheirRows) {
  takeTestOneWithTwoWrongWords();
  EXPECT_EQ(reviewLog(), kHeader + kMissedOsemka + kMissedGory);

  // The fourth item of the kind box, inside the box, which keeps its size.
  s.press(keys::Enter);
  EXPECT_TRUE(shows(s.screen(), {5, 22}, R"(
╔══════════════════════════════════╗
║           Rodzaj testu           ║
╠══════════════════════════════════╣
║    1. pisownia wyrazów z u/ó     ║
║    2. pisownia wyrazów z ch/h    ║
║    3. pisownia wyrazów z rz/ż    ║
║    4. powtórka twoich błędów     ║
╚══════════════════════════════════╝)"));
  s.press(keys::Up);  // wraps round to the fourth
  EXPECT_TRUE(
      shows(s.screen(), {11, 22}, "║    4. powtórka twoich błędów     ║", "ffffhhhhhhhhhhhhhhhhhhhhhhhhhhhfffff##"));
  s.clearTones();
  s.press(keys::Enter);

  // Each word in its row, gaps only in the word, the rest as it stands; the title on the frame.
  EXPECT_TRUE(shows(s.screen(), {2, 2}, R"(
╔══Powtórka═════════════════════════════════════════════════════════════════╗
║                                                                           ║
║  _semka ułoży, u góry.                                                    ║
║  Ósemka ułoży, u g_ry.                                                    ║
║                                                                           ║)",
                    R"(
WWWYYYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW)"));
  EXPECT_TRUE(
      shows(s.screen(), {22, 2}, "╚═══════════════════════════════════════════════════════════════════════════╝"));
  EXPECT_EQ(s.frequencies(), std::vector<double>{kErrorBeep});
  // The test's line of keys, without the change of test that a review does not have.
  EXPECT_EQ(s.text(25, 4, 75), "                              rozpoczęcie testu ENTER     ESC - Menu    ");

  // Answered as a test: the first right, the second right after a hint. Each row is written the
  // moment its word is answered.
  s.press(keys::Enter);
  EXPECT_EQ(s.screen().cursor().row, 4);
  EXPECT_EQ(s.screen().cursor().col, 5);
  s.press(letter("Ó"));
  EXPECT_EQ(reviewLog(), kHeader + kMissedOsemka + kMissedGory +
                             "2027-01-04T10:00:00+01:00,ola,powtórka,u/ó,Ósemka,\"Ósemka ułoży, u góry.\",dobrze\r\n");
  EXPECT_EQ(s.screen().cursor().row, 5);
  EXPECT_EQ(s.screen().cursor().col, 22);
  s.press({keys::F1, letter("ó")});
  EXPECT_EQ(reviewLog(), kHeader + kMissedOsemka + kMissedGory +
                             "2027-01-04T10:00:00+01:00,ola,powtórka,u/ó,Ósemka,\"Ósemka ułoży, u góry.\",dobrze\r\n"
                             "2027-01-04T10:00:00+01:00,ola,powtórka,u/ó,góry,\"Ósemka ułoży, u góry.\",trudno\r\n");
  // The result box of a test.
  EXPECT_TRUE(shows(s.screen(), {10, 23}, R"(
┌──────────────────────────────┐
│                              │
│    Zrobiłeś  0  błędów !!!   │
│     W tym  1  podpowiedź     │
└──────────────────────────────┘)"));
  s.press(keys::Esc);
  ASSERT_TRUE(probe::mainScreenShown(s.screen()));

  // The same day, nothing is due: back in the main menu (the box itself is filmed below), the next
  // review on the 5th.
  openReview();
  EXPECT_TRUE(probe::mainScreenShown(s.screen()));
  EXPECT_EQ(log->plan().next, 20823);
}

TEST_F(Review, ThreeDaysOfReviewsMoveTheWordsOnAsTheScheduleSays) {
  takeTestOneWithTwoWrongWords();
  openReview();
  s.press({keys::Enter, letter("Ó"), keys::F1, letter("ó"), keys::Esc});  // Good, Hard: both due the next day

  // Day 2: both again; «Ósemka» right (Good: two days), «góry» wrong (Again: due at once).
  wall = kMonday + kDay;
  openReview();
  EXPECT_EQ(s.text(4, 5, 25), "_semka ułoży, u góry.");
  EXPECT_EQ(s.text(5, 5, 25), "Ósemka ułoży, u g_ry.");
  s.press({keys::Enter, letter("Ó"), Key::ch('u'), keys::Esc});
  // «góry» is due again the same day, alone: ESC at the text leaves it due and writes nothing.
  openReview();
  EXPECT_EQ(s.text(4, 5, 25), "Ósemka ułoży, u g_ry.");
  EXPECT_EQ(s.text(5, 5, 25), std::string(21, ' '));
  const std::string before = reviewLog();
  s.press(keys::Esc);
  EXPECT_EQ(reviewLog(), before);
  ASSERT_TRUE(probe::mainScreenShown(s.screen()));

  // Day 3: only «góry» (Ósemka waits for the 7th); right, it is due on the 7th too.
  wall = kMonday + 2 * kDay;
  openReview();
  EXPECT_EQ(s.text(4, 5, 25), "Ósemka ułoży, u g_ry.");
  EXPECT_EQ(s.text(5, 5, 25), std::string(21, ' '));
  s.press({keys::Enter, letter("ó"), keys::Esc});
  openReview();
  EXPECT_TRUE(probe::mainScreenShown(s.screen())) << "nothing is due";
  EXPECT_EQ(log->plan().next, 20825);

  // Day 4, the 7th: both are back.
  wall = kMonday + 3 * kDay;
  openReview();
  // Both due on the 7th: in the order they were first missed.
  EXPECT_EQ(s.text(4, 5, 25), "_semka ułoży, u góry.");
  EXPECT_EQ(s.text(5, 5, 25), "Ósemka ułoży, u g_ry.");
  EXPECT_EQ(errors.str(), "");
}

TEST_F(Review, ShowsAtMostEighteenRowsTheLongestWaitingFirst) {
  // Twenty words missed on twenty days of December, the last one first in the file.
  const std::vector<std::string> words = {"góra",  "król",  "wóz",   "stół",   "mól",    "bób",   "lód",
                                          "nóż",   "róg",   "sól",   "dół",    "wół",    "córka", "górka",
                                          "pióro", "łódka", "Józek", "ołówek", "ósemka", "żółw"};
  std::string bytes = kHeader;
  for (std::size_t i = words.size(); i-- > 0;) {
    char date[32];
    std::snprintf(date, sizeof date, "2026-12-%02zu", i + 1);
    bytes += std::string(date) + "T10:00:00+01:00,ola,test,u/ó," + words[i] + ",Tu jest " + words[i] + ".,źle\r\n";
  }
  s.writeFile("POWTORKA.CSV", bytes);
  openReview();
  // The u/ó gaps of each word, read off the words by hand.
  const std::vector<std::string> gapped = {"g_ra",  "kr_l",  "w_z",   "st_ł",   "m_l",    "b_b",   "l_d",
                                           "n_ż",   "r_g",   "s_l",   "d_ł",    "w_ł",    "c_rka", "g_rka",
                                           "pi_ro", "ł_dka", "J_zek", "oł_wek", "_semka", "ż_łw"};
  for (int row = 0; row < 18; ++row) {
    std::string want = "Tu jest " + gapped[static_cast<std::size_t>(row)] + ".";
    std::size_t cells = 0;
    for (char c : want) cells += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    want += std::string(30 - cells, ' ');
    EXPECT_EQ(s.text(4 + row, 5, 34), want) << "row " << 4 + row;
  }
  EXPECT_TRUE(
      shows(s.screen(), {22, 2}, "╚═══════════════════════════════════════════════════════════════════════════╝"));
  // The last two words, of the 19th and 20th, wait for another review.
  s.press(keys::Esc);
}

TEST_F(Review, F2LeavesTheWordsNotYetAnsweredDue) {
  takeTestOneWithTwoWrongWords();
  openReview();
  s.press({keys::Enter, letter("Ó"), keys::F2});
  EXPECT_EQ(s.text(5, 5, 25), "Ósemka ułoży, u góry.");  // the solution
  s.press(keys::Esc);
  ASSERT_TRUE(probe::mainScreenShown(s.screen()));
  const ReviewPlan plan = log->plan();
  ASSERT_EQ(plan.due.size(), 1u);
  EXPECT_EQ(plan.due[0].word, "góry");
}

// A paste while the review's rows wait for ENTER: one beep for all of it, and the key behind it acts
// at once (on the test clock), as in a test.
TEST_F(Review, APasteBeforeTheStartGetsOneBeepAndTheKeyBehindItActsAtOnce) {
  struct Case {
    Key last;
    bool answering;  // else the main menu
  };
  takeTestOneWithTwoWrongWords();
  for (const Case& c : {Case{keys::Enter, true}, Case{keys::Esc, false}}) {
    SCOPED_TRACE(c.answering ? "ENTER" : "ESC");
    openReview();
    ASSERT_EQ(s.text(4, 5, 25), "_semka ułoży, u góry.");
    std::vector<Key> paste(500, Key::ch('x'));
    paste.push_back(c.last);
    s.clearTones();
    const Nanos before = s.now();
    s.paste(paste);
    const double seconds = static_cast<double>(s.now() - before) / 1e9;
    EXPECT_LT(seconds, 0.2);
    int beeps = 0;
    for (double f : s.frequencies()) beeps += f == kErrorBeep ? 1 : 0;
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(s.text(22, 61, 75) == " F1/F2 - pomoc ", c.answering);
    EXPECT_EQ(probe::mainScreenShown(s.screen()), !c.answering);
    if (c.answering) s.press(keys::Esc);
    ASSERT_TRUE(probe::mainScreenShown(s.screen()));
  }
}

TEST_F(Review, APupilWhoNeverMissedAWordHasNothingToReviewAndSeesNoneOfAnothersWords) {
  takeTestOneWithTwoWrongWords();
  other = makeLog("jan");
  s.pc().setReviewLog(other.get());
  openReview();
  EXPECT_TRUE(probe::mainScreenShown(s.screen()));
  const ReviewPlan plan = other->plan();
  EXPECT_TRUE(plan.due.empty());
  EXPECT_FALSE(plan.next);
  EXPECT_EQ(reviewLog(), kHeader + kMissedOsemka + kMissedGory);
}

// The message box, filmed: it stands three seconds, then the main menu.
struct NothingDueCase {
  const char* name;
  std::string log;  // POWTORKA.CSV
  const char* box;
};

const NothingDueCase kNothingDue[] = {
    {"NoLogAtAll", "", R"(
┌──────────────────────────────┐
│                              │
│  Nie masz nic do powtórki.   │
│                              │
└──────────────────────────────┘)"},
    {"OnlyAnotherPupilsWords", kHeader + "2027-01-04T09:00:00+01:00,jan,test,u/ó,góra,góra,źle\r\n", R"(
┌──────────────────────────────┐
│                              │
│  Nie masz nic do powtórki.   │
│                              │
└──────────────────────────────┘)"},
    {"AWordDueOnTheFifth",
     kHeader + "2027-01-04T09:00:00+01:00,ola,test,u/ó,góra,góra,źle\r\n" +
         "2027-01-04T09:05:00+01:00,ola,powtórka,u/ó,góra,góra,dobrze\r\n",
     R"(
┌──────────────────────────────┐
│  Nie masz nic do powtórki.   │
│                              │
│     Następna: 05.01.2027     │
└──────────────────────────────┘)"},
};

class NothingDue : public ::testing::TestWithParam<NothingDueCase> {};

TEST_P(NothingDue, IsSaidInAMessageBoxForThreeSecondsThenTheMainMenu) {
  film::Film f;
  const auto write = [&](const char* name, std::string_view bytes) {
    std::ofstream(f.dir() / name, std::ios::binary) << bytes;
  };
  write("TEST.TXT", collection());
  write("RAPORT", countBytes(2));
  if (!GetParam().log.empty()) write("POWTORKA.CSV", GetParam().log);
  PosixFileSystem files(f.dir().string());
  std::ostringstream errors;
  FileReviewLog log(
      files,
      [] {
        return WallTime{kMonday, 3600};
      },
      "ola", errors);
  f.run([](Pc& pc) { return runProgram(pc, spellingScreens()); }, {{keys::Enter}, {keys::End}, {keys::Enter}},
        [&](Pc& pc) { pc.setReviewLog(&log); });
  auto boxShown = [&](const Screen& sc) { return static_cast<bool>(shows(sc, {10, 25}, GetParam().box)); };
  const auto first = f.find(boxShown);
  ASSERT_TRUE(first);
  EXPECT_TRUE(shows(f.frames()[*first].screen, {10, 25}, GetParam().box, R"(
RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR
RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR
RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR
RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR
RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR)"));
  EXPECT_NEAR(f.secondsWhile(boxShown), 3.0, 0.06);
  EXPECT_TRUE(probe::mainScreenShown(f.finalScreen()));
  EXPECT_EQ(errors.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Logs, NothingDue, ::testing::ValuesIn(kNothingDue), caseName);

}  // namespace
}  // namespace lk
