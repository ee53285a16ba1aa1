// The journal rows of tests taken on the real screens: a test finished, one ended by its solution,
// one left with ESC or by the end of the program, and the tests that were never begun. Then the
// journal on a disk that fails, which must leave every screen, tone and moment as it was.
#include "frame/Screens.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "collection/Records.h"
#include "platform/FileJournal.h"
#include "platform/backends/PosixFileSystem.h"
#include "platform/testkit/FaultyFileSystem.h"
#include "platform/testkit/Scenario.h"
#include "support/MainMenuProbe.h"
#include "support/SpellingData.h"
#include "support/SpellingProgram.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using journal::Outcome;
using journal::Row;

// 1 (u/ó): gaps Ó, u, u, ó.   2 (ch/h): C h, h / h.   3 (rz/ż): R z, ż.   4 (ch/h): c h, h.
// 5: no letter of u/ó at all.
const std::vector<std::vector<std::string>> kTests = {{"Ósemka ułoży, u góry."},
                                                      {"Chleb i herbata,", "\"hak\" i rzeka."},
                                                      {"Rzeka może."},
                                                      {"Duch i hak."},
                                                      {"Ala ma kota."}};

void writeData(const Scenario& s) {
  s.writeFile("TEST.TXT", test::collectionOf(kTests));
  s.writeFile("RAPORT", countBytes(static_cast<long long>(kTests.size())));
}

void startTrainer(Scenario& s) {
  s.start([](Pc& pc) { return runProgram(pc, test::spellingScreens()); });
}

// From the main menu to the text of a test, shown and waiting for ENTER.
void showTest(Scenario& s, int kindItem, std::string_view number) {
  s.press(keys::Enter);
  for (int i = 1; i < kindItem; ++i) s.press(keys::Down);
  s.press(keys::Enter);
  s.type(number);
  s.press(keys::Enter);
}

// The trainer started on the class's tests, and from its main menu to the text of a test.
void startAtTest(Scenario& s, int kindItem, std::string_view number) {
  writeData(s);
  startTrainer(s);
  showTest(s, kindItem, number);
}

bool inMainMenu(const Scenario& s) {
  return probe::mainScreenShown(s.screen()) && probe::highlightedItem(s.screen()) == 1;
}

bool resultBoxShown(const Scenario& s) { return s.text(12, 28, 35) == "Zrobiłeś" || s.text(12, 29, 36) == "Zrobiłeś"; }

Row expectedRow(std::string kind, long long test, long long gaps, long long answered, long long wrong, long long hints,
                Outcome outcome, long long seconds, std::vector<std::string> words) {
  Row r;
  r.kind = std::move(kind);
  r.test = test;
  r.gaps = gaps;
  r.answered = answered;
  r.wrong = wrong;
  r.hints = hints;
  r.outcome = outcome;
  r.seconds = seconds;
  r.words = std::move(words);
  return r;
}

std::string describe(const std::vector<Row>& rows) {
  std::string out;
  for (const Row& r : rows) out += journal::formatRow(r);
  return out.empty() ? "(no row)" : out;
}

struct RunCase {
  const char* name;
  int kindItem;
  const char* number;
  std::vector<Key> keys;  // after ENTER on the text
  Row row;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class JournalOfATest : public ::testing::TestWithParam<RunCase> {};

TEST_P(JournalOfATest, GetsOneRowWhenTheTestEnds) {
  const RunCase& c = GetParam();
  Scenario s;
  startAtTest(s, c.kindItem, c.number);
  s.press(keys::Enter);
  EXPECT_TRUE(s.journal().rows().empty()) << "written before the test ended";
  for (Key k : c.keys) s.press(k);
  // Finished or solved: the row is there while the result or the solution is still shown.
  if (c.row.outcome != Outcome::Abandoned) {
    EXPECT_FALSE(inMainMenu(s));
    EXPECT_EQ(s.journal().rows(), std::vector<Row>{c.row}) << describe(s.journal().rows());
    s.press(keys::Esc);
  }
  ASSERT_TRUE(inMainMenu(s));
  EXPECT_EQ(s.journal().rows(), std::vector<Row>{c.row}) << describe(s.journal().rows());
}

const Key kO = Key::ch(162);     // ó
const Key kBigO = Key::ch(163);  // Ó
const Key kZ = Key::ch(167);     // ż

INSTANTIATE_TEST_SUITE_P(
    Table, JournalOfATest,
    ::testing::Values(
        RunCase{"FinishedWithTwoWrongLettersAndAHint",
                1,
                "1",
                {kO, Key::ch('u'), keys::F1, Key::ch('u'), Key::ch('u')},
                expectedRow("u/ó", 1, 4, 4, 2, 1, Outcome::Finished, 5, {"Ósemka", "góry"})},
        RunCase{"FinishedWithoutAFault",
                1,
                "1",
                {kBigO, Key::ch('u'), Key::ch('u'), kO},
                expectedRow("u/ó", 1, 4, 4, 0, 0, Outcome::Finished, 0, {})},
        RunCase{"WordsOfTheSecondLineWithoutTheirQuotes",
                2,
                "2",
                {Key::ch('C'), Key::ch('h'), Key::ch('c'), Key::ch('x')},
                expectedRow("ch/h", 2, 4, 4, 2, 0, Outcome::Finished, 4, {"herbata", "hak"})},
        RunCase{"BothLettersOfAPairWrongNameTheWordOnce",
                3,
                "3",
                {Key::ch('r'), kZ, kZ},
                expectedRow("rz/ż", 3, 3, 3, 2, 0, Outcome::Finished, 4, {"Rzeka"})},
        RunCase{"SolutionAfterTwoGaps",
                1,
                "1",
                {kO, Key::ch('u'), keys::F2},
                expectedRow("u/ó", 1, 4, 2, 1, 0, Outcome::Solution, 2, {"Ósemka"})},
        RunCase{"SolutionAtTheFirstGap",
                2,
                "4",
                {keys::F1, keys::F2},
                expectedRow("ch/h", 4, 3, 0, 0, 1, Outcome::Solution, 1, {})},
        RunCase{"EscapeAfterOneGap",
                1,
                "1",
                {kBigO, keys::Esc},
                expectedRow("u/ó", 1, 4, 1, 0, 0, Outcome::Abandoned, 0, {})},
        RunCase{"EscapeAfterAWrongLetter",
                3,
                "3",
                {Key::ch('R'), Key::ch('s'), keys::Esc},
                expectedRow("rz/ż", 3, 3, 2, 1, 0, Outcome::Abandoned, 2, {"Rzeka"})},
        RunCase{
            "EscapeAtTheFirstGap", 2, "2", {keys::Esc}, expectedRow("ch/h", 2, 4, 0, 0, 0, Outcome::Abandoned, 0, {})}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(JournalOfATest, TheEndOfTheProgramWhileAnsweringLeavesAnAbandonedRow) {
  Scenario s;
  startAtTest(s, 1, "1");
  s.press({keys::Enter, kO, Key::ch('u')});
  s.terminal().stop();  // as a signal ends the real program at its next wait
  for (int i = 0; i < 2000 && !s.ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(s.ended());
  EXPECT_EQ(s.journal().rows(), std::vector<Row>{expectedRow("u/ó", 1, 4, 2, 1, 0, Outcome::Abandoned, 2, {"Ósemka"})});
}

TEST(JournalOfATest, TheResultBoxKeysChangeTheRowNoMore) {
  Scenario s;
  startAtTest(s, 1, "1");
  s.press({keys::Enter, kBigO, Key::ch('o'), Key::ch('u'), kO});
  ASSERT_TRUE(resultBoxShown(s));
  s.press({keys::F1, keys::F2, keys::Esc});
  ASSERT_TRUE(inMainMenu(s));
  EXPECT_EQ(s.journal().rows(), std::vector<Row>{expectedRow("u/ó", 1, 4, 4, 1, 0, Outcome::Finished, 2, {"ułoży"})});
}

TEST(JournalOfATest, AnotherTestAfterSpaceHasOnlyItsOwnWords) {
  Scenario s;
  startAtTest(s, 2, "2");
  s.press(keys::Space);
  s.type("4");
  s.press({keys::Enter, keys::Enter, Key::ch('C'), Key::ch('h'), Key::ch('H')});
  ASSERT_TRUE(resultBoxShown(s));
  EXPECT_EQ(s.journal().rows(),
            std::vector<Row>{expectedRow("ch/h", 4, 3, 3, 2, 0, Outcome::Finished, 4, {"Duch", "hak"})});
}

TEST(JournalOfATest, EveryTestTakenAddsItsOwnRow) {
  Scenario s;
  startAtTest(s, 1, "1");
  s.press({keys::Enter, kBigO, Key::ch('u'), Key::ch('u'), kO, keys::Esc});
  showTest(s, 3, "3");
  s.press({keys::Enter, Key::ch('R'), Key::ch('z'), Key::ch('z'), keys::Esc});
  ASSERT_TRUE(inMainMenu(s));
  EXPECT_EQ(s.journal().rows(), (std::vector<Row>{expectedRow("u/ó", 1, 4, 4, 0, 0, Outcome::Finished, 0, {}),
                                                  expectedRow("rz/ż", 3, 3, 3, 1, 0, Outcome::Finished, 2, {"może"})}));
}

struct NotBegunCase {
  const char* name;
  int kindItem;
  const char* number;
  std::vector<Key> keys;  // with the text shown (or not found)
};

void PrintTo(const NotBegunCase& c, std::ostream* os) { *os << c.name; }

class NoJournalRow : public ::testing::TestWithParam<NotBegunCase> {};

TEST_P(NoJournalRow, WhenTheAnsweringNeverBegan) {
  const NotBegunCase& c = GetParam();
  Scenario s;
  startAtTest(s, c.kindItem, c.number);
  for (Key k : c.keys) s.press(k);
  ASSERT_TRUE(inMainMenu(s)) << s.text(11, 1, 80);
  EXPECT_TRUE(s.journal().rows().empty()) << describe(s.journal().rows());
}

INSTANTIATE_TEST_SUITE_P(Table, NoJournalRow,
                         ::testing::Values(NotBegunCase{"EscapeOnTheText", 1, "1", {keys::Esc}},
                                           NotBegunCase{
                                               "SpaceThenNoNumber", 1, "1", {keys::Space, Key::ch('0'), keys::Enter}},
                                           NotBegunCase{"ATextWithoutAGapOfTheKind", 1, "5", {keys::Enter}},
                                           NotBegunCase{"ANumberThatIsNoTest", 1, "-1", {keys::Enter}}),
                         [](const auto& c) { return std::string(c.param.name); });

// ---- WYNIKI.CSV on a disk that works, and on one that fails

struct OwningFaulty : FaultyFileSystem {
  explicit OwningFaulty(std::unique_ptr<PosixFileSystem> real) : FaultyFileSystem(*real), real_(std::move(real)) {}
  std::unique_ptr<PosixFileSystem> real_;
};

// All a pupil can tell of a run: every cell and the cursor, the tones, and the time it took.
struct Seen {
  std::vector<Cell> cells;
  CursorState cursor;
  std::vector<ScheduledTone> tones;
  Nanos elapsed = 0;
  bool operator==(const Seen&) const = default;
};

Seen seen(const Scenario& s, Nanos since) {
  Seen v;
  for (int r = 1; r <= Screen::kRows; ++r)
    for (int c = 1; c <= Screen::kCols; ++c) v.cells.push_back(s.cell(r, c));
  v.cursor = s.screen().cursor();
  v.tones = s.tones();
  v.elapsed = s.now() - since;
  return v;
}

// A finished test with two wrong letters and a hint, seen at the result box and back in the main menu.
std::pair<Seen, Seen> takeATest(Scenario& s) {
  startTrainer(s);
  const Nanos start = s.now();
  showTest(s, 1, "1");
  s.press({keys::Enter, kO, Key::ch('u'), keys::F1, Key::ch('u'), Key::ch('u')});
  Seen result = seen(s, start);
  s.press(keys::Esc);
  return {result, seen(s, start)};
}

const std::string kHeader =
    "czas,użytkownik,rodzaj,test,luki,uzupełnione,błędne litery,podpowiedzi,wynik,sekundy,wyrazy z błędami\r\n";

class JournalOnDisk : public ::testing::Test {
 protected:
  JournalOnDisk() {
    writeData(s);
    journal = std::make_unique<FileJournal>(
        *faulty,
        [] {
          return WallTime{1714996989, 7200};
        },
        "ola", log);
    s.pc().setJournal(journal.get());
  }
  // What a pupil sees with no journal at all.
  static std::pair<Seen, Seen> reference() {
    Scenario r;
    writeData(r);
    return takeATest(r);
  }
  void expectNothingShownOfTheFailure() {
    const auto [expectedResult, expectedMenu] = reference();
    const auto [result, menu] = takeATest(s);
    EXPECT_TRUE(resultBoxShown(s) || inMainMenu(s));
    EXPECT_TRUE(result == expectedResult) << "the result box differs, or came later";
    EXPECT_TRUE(menu == expectedMenu) << "the way back to the main menu differs";
    EXPECT_TRUE(inMainMenu(s));
    EXPECT_FALSE(s.pc().handlerRunning());
    EXPECT_EQ(s.pc().lastError(), 0) << "a failure reached the file error handler";
    EXPECT_EQ(log.str().substr(0, 56), "leksotron: a test result was not written to WYNIKI.CSV: ");
  }

  std::ostringstream log;
  std::unique_ptr<FileJournal> journal;  // outlives the program: the scenario goes first
  FaultyFileSystem* faulty = nullptr;
  Scenario s{[this](const fs::path& dir) -> std::unique_ptr<FileSystem> {
    auto f = std::make_unique<OwningFaulty>(std::make_unique<PosixFileSystem>(dir.string()));
    faulty = f.get();
    return f;
  }};
};

TEST_F(JournalOnDisk, AFinishedTestLeavesItsRowBesideTheDataFiles) {
  const std::string before = s.readFile("TEST.TXT");
  const auto [result, menu] = takeATest(s);
  EXPECT_TRUE(inMainMenu(s));
  EXPECT_EQ(s.readFile("WYNIKI.CSV"),
            kHeader + "2024-05-06T14:03:09+02:00,ola,u/ó,1,4,4,2,1,ukończony,5,Ósemka góry\r\n");
  EXPECT_EQ(s.readFile("TEST.TXT"), before);
  EXPECT_EQ(log.str(), "");
  // The journal is not one of the program's numbered files, and leaves none open.
  EXPECT_EQ(s.pc().disk.openCount(), 0);
}

// Whatever keeps the row from the disk, the pupil sees the test and the way back exactly as without a
// journal, and the failure is only logged.
struct JournalFault {
  const char* name;
  std::function<void(FaultyFileSystem&, const fs::path& dir)> arrange;
  const char* skipAsRoot;  // why the fault is no fault for root; empty: it is one for everyone
};

void PrintTo(const JournalFault& c, std::ostream* os) { *os << c.name; }

class JournalFaults : public JournalOnDisk, public ::testing::WithParamInterface<JournalFault> {};

TEST_P(JournalFaults, ChangeNothingThePupilSees) {
  const JournalFault& c = GetParam();
  if (*c.skipAsRoot && ::geteuid() == 0) GTEST_SKIP() << c.skipAsRoot;
  c.arrange(*faulty, s.dir());
  expectNothingShownOfTheFailure();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, JournalFaults,
    ::testing::Values(
        JournalFault{"AFullDisk", [](FaultyFileSystem& f, const fs::path&) { f.diskFullFrom(1); }, ""},
        JournalFault{"ADiskFullInsideTheRow", [](FaultyFileSystem& f, const fs::path&) { f.shortWriteNth(1, 7); }, ""},
        JournalFault{"AReadOnlyDisk",
                     [](FaultyFileSystem& f, const fs::path&) {
                       f.arm({FaultyFileSystem::Call::Open, 1, EROFS, std::nullopt, true, "WYNIKI.CSV"});
                     },
                     ""},
        JournalFault{"ADirectoryOfThatName",
                     [](FaultyFileSystem&, const fs::path& dir) { fs::create_directory(dir / "WYNIKI.CSV"); }, ""},
        JournalFault{"AReadOnlyFolder",
                     [](FaultyFileSystem&, const fs::path& dir) {
                       fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
                     },
                     "root writes into a read-only folder; the real read-only disk below covers it"}),
    [](const ::testing::TestParamInfo<JournalFault>& p) { return p.param.name; });

// A read-only folder keeps even the file's name out.
TEST_F(JournalOnDisk, AReadOnlyFolderGetsNoFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder; the real read-only disk below covers it";
  fs::permissions(s.dir(), fs::perms::owner_read | fs::perms::owner_exec);
  takeATest(s);
  EXPECT_FALSE(s.exists("WYNIKI.CSV"));
}

// ---- real faults of a small disk of its own, in a private mount namespace (root only)

std::string privateMounts() {
  static const std::string reason = [] {
    if (::geteuid() != 0) return std::string("needs root to mount a small disk in a private mount namespace");
    if (::unshare(CLONE_NEWNS) != 0) return std::string("no private mount namespace: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("cannot make the mounts private: ") + std::strerror(errno);
    return std::string();
  }();
  return reason;
}

class JournalOnARealDisk : public JournalOnDisk {
 protected:
  void SetUp() override {
    if (const std::string why = privateMounts(); !why.empty()) GTEST_SKIP() << why;
    if (::mount("tmpfs", s.dir().c_str(), "tmpfs", 0, "size=65536,mode=0700") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    mounted = true;
    writeData(s);
  }
  void TearDown() override {
    if (mounted) ::umount2(s.dir().c_str(), MNT_DETACH);
  }
  bool mounted = false;
};

TEST_F(JournalOnARealDisk, FullChangesNothingThePupilSees) {
  {
    std::ofstream filler(s.dir() / "ZAPCHAJ.DAT", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  std::ofstream(s.dir() / "ZAPCHAJ2.DAT", std::ios::binary) << std::string(512, 'x');  // the last bytes
  expectNothingShownOfTheFailure();
  EXPECT_NE(log.str().find("No space left on device"), std::string::npos) << log.str();
}

TEST_F(JournalOnARealDisk, ReadOnlyChangesNothingThePupilSees) {
  if (::mount(nullptr, s.dir().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
    GTEST_SKIP() << "cannot make it read-only: " << std::strerror(errno);
  expectNothingShownOfTheFailure();
  EXPECT_NE(log.str().find("Read-only file system"), std::string::npos) << log.str();
  EXPECT_FALSE(s.exists("WYNIKI.CSV"));
}

}  // namespace
}  // namespace lk
