// A save log planted in the class folder by someone else. The start-up repair and every save read a
// log found there as a claim: only a log whose every name is one of the folder's own data files or a
// temporary name of a save beside them, and whose lengths fit the files, is acted on. Anything else
// under the log's names (a log naming other files, a folder, a FIFO, a link) changes no file anywhere,
// is named in the error log, and refuses saves with the access screen until it is removed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "app/Leksotron.h"
#include "collection/Collection.h"
#include "collection/Records.h"
#include "platform/DosError.h"
#include "platform/backends/PosixFileSystem.h"
#include "platform/testkit/Scenario.h"
#include "support/MainMenuProbe.h"
#include "support/PlantedLog.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using test::appendStep;
using test::kPlantedNew;
using test::kPlantedOld;
using test::logOf;
using test::replaceStep;

std::string testOf(long long n, const std::string& line) {
  return recordBytes(n, "@") + recordBytes(n, line) + recordBytes(n, "*");
}

const std::string kTwo = testOf(1, "Ala ma kota.") + testOf(2, "Kot ma Ale.");
const std::string kThird = testOf(3, "Trzeci test.");
const std::string kSecret = "the teacher's own words\n";

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Every file under a folder (links as their targets' names), for a comparison byte for byte.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string name = e.path().lexically_relative(root).string();
    if (e.is_symlink())
      all[name] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file())
      all[name] = read(e.path());
    else
      all[name] = e.is_directory() ? "<dir>" : "<special>";
  }
  return all;
}

// A class folder (class/) with a collection of two tests and a third just added, as a save killed
// after its addition leaves it, and a folder beside it that no save of the class may touch.
class PlantedLog : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lk-planted-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    dir_ = root_ / "class";
    fs::create_directories(dir_ / "sub");
    fs::create_directories(root_ / "other");
    write(dir_ / "TEST.TXT", kTwo + kThird);
    write(dir_ / "RAPORT", countBytes(2));
    write(dir_ / "ZASADY.TXT", "Zasada.\r\n*\r\n");
    write(dir_ / "sub" / "TEST.TXT", kTwo);
    write(root_ / "other" / "secret", kSecret);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string secret() const { return (root_ / "other" / "secret").string(); }
  void plant(const std::string& name, const std::string& bytes) { write(dir_ / name, bytes); }

  // The start-up repair as the trainer runs it; what it wrote to the error log.
  std::string repair() {
    PosixFileSystem files(dir_.string());
    Disk disk(files);
    ::testing::internal::CaptureStderr();
    recoverInterruptedSave(disk);
    return ::testing::internal::GetCapturedStderr();
  }
  // A save of a new test; the DOS error it failed with (0: it was made).
  int save() {
    PosixFileSystem files(dir_.string());
    Disk disk(files);
    try {
      appendTest(disk, {"Nowy test."});
    } catch (const DosError& e) {
      return e.number;
    }
    return 0;
  }

  fs::path root_;
  fs::path dir_;
};

// The fixture's log is well made: a log of the same form that names only the folder's own files is
// acted on, so each case below is refused for what it names or claims, not for its form.
TEST_F(PlantedLog, ALogThatNamesOnlyTheFoldersOwnFilesIsActedOn) {
  plant(".leksotron-save", logOf({appendStep("TEST.TXT", static_cast<long long>(kTwo.size()))}));
  repair();
  EXPECT_EQ(read(dir_ / "TEST.TXT"), kTwo) << "the addition is taken back";
  EXPECT_FALSE(fs::exists(dir_ / ".leksotron-save"));
}

// A log written from another folder (through links into this one) names the folder's files by their
// absolute paths: they are still the folder's own, and the log is acted on.
TEST_F(PlantedLog, AbsoluteNamesOfTheFoldersOwnFilesAreTrusted) {
  const std::string folder = dir_.string() + "/";
  write(dir_ / kPlantedNew, countBytes(3));
  write(dir_ / kPlantedOld, countBytes(2));
  plant(".leksotron-save-done", logOf({replaceStep(folder + "RAPORT", folder + kPlantedNew, folder + kPlantedOld)}));
  EXPECT_EQ(repair(), "");
  EXPECT_EQ(read(dir_ / "RAPORT"), countBytes(3)) << "the committed replacement is brought in";
  EXPECT_FALSE(fs::exists(dir_ / ".leksotron-save-done"));
  EXPECT_FALSE(fs::exists(dir_ / kPlantedOld));
}

// One digit of a length changed after the checksum was taken: the log is no log of a save, and no
// byte is cut.
TEST_F(PlantedLog, ALogWithOneChangedDigitIsNotActedOn) {
  std::string log = logOf({appendStep("TEST.TXT", static_cast<long long>(kTwo.size()))});
  const std::string cut = " " + std::to_string(kTwo.size()) + " ";
  const std::size_t at = log.find(cut);
  ASSERT_NE(at, std::string::npos);
  log[at + 1] = log[at + 1] == '1' ? '2' : '1';  // still shorter than the file: only the checksum can tell
  ASSERT_LT(std::stoll(log.substr(at + 1)), static_cast<long long>((kTwo + kThird).size()));
  plant(".leksotron-save", log);
  repair();
  EXPECT_EQ(read(dir_ / "TEST.TXT"), kTwo + kThird);
  EXPECT_EQ(read(dir_ / "RAPORT"), countBytes(2));
  EXPECT_EQ(read(root_ / "other" / "secret"), kSecret);
}

struct Planted {
  const char* what;
  const char* name;                                              // the log's name in the folder
  std::function<std::string(const std::string& outside)> steps;  // given a file's absolute path outside
};

void PrintTo(const Planted& p, std::ostream* os) { *os << p.what; }

class UntrustedLog : public PlantedLog, public ::testing::WithParamInterface<Planted> {};

TEST_P(UntrustedLog, ChangesNoFileAnywhereAndRefusesSavesUntilItIsRemoved) {
  plant(GetParam().name, GetParam().steps(secret()));
  const auto before = snapshot(root_);
  const std::string log = repair();
  EXPECT_EQ(snapshot(root_), before) << "the repair changed a file";
  EXPECT_NE(log.find(GetParam().name), std::string::npos) << log;
  EXPECT_NE(log.find("Nothing in it was done"), std::string::npos) << log;
  EXPECT_EQ(save(), dos::kPermissionDenied);
  EXPECT_EQ(snapshot(root_), before) << "a save changed a file";
  fs::remove(dir_ / GetParam().name);
  EXPECT_EQ(save(), 0) << "the log once removed, saves go on";
}

const long long kCut = static_cast<long long>(kTwo.size());

INSTANTIATE_TEST_SUITE_P(
    Logs, UntrustedLog,
    ::testing::Values(
        Planted{"AppendUpward", ".leksotron-save",
                [](const std::string&) { return logOf({appendStep("../other/secret", 3)}); }},
        Planted{"AppendAbsolute", ".leksotron-save",
                [](const std::string& away) { return logOf({appendStep(away, 3)}); }},
        Planted{"AppendTailIsACommand", ".leksotron-save",
                [](const std::string&) {
                  return logOf({appendStep("TEST.TXT", kCut, "\x1a\r\necho owned >>~/.bashrc\r\n")});
                }},
        Planted{"AppendInASubfolder", ".leksotron-save",
                [](const std::string&) { return logOf({appendStep("sub/TEST.TXT", 3)}); }},
        Planted{"AppendToTheRules", ".leksotron-save",
                [](const std::string&) { return logOf({appendStep("ZASADY.TXT", 3)}); }},
        Planted{"AppendToTheCounter", ".leksotron-save",
                [](const std::string&) { return logOf({appendStep("RAPORT", 0)}); }},
        Planted{"CutLongerThanTheFile", ".leksotron-save",
                [](const std::string&) {
                  return logOf({appendStep("TEST.TXT", kCut + static_cast<long long>(kThird.size()) + 1)});
                }},
        Planted{"TwoStepsOneBad", ".leksotron-save",
                [](const std::string&) {
                  return logOf({appendStep("TEST.TXT", kCut), appendStep("../other/secret", 3)});
                }},
        Planted{"ReplaceOutside", ".leksotron-save",
                [](const std::string& away) { return logOf({replaceStep(away, kPlantedNew, kPlantedOld)}); }},
        Planted{"TemporaryNameOutside", ".leksotron-save",
                [](const std::string& away) { return logOf({replaceStep("RAPORT", away, kPlantedOld)}); }},
        Planted{"BackupNameUpward", ".leksotron-save",
                [](const std::string&) { return logOf({replaceStep("RAPORT", kPlantedNew, "../other/secret")}); }},
        Planted{"TemporaryNameIsADataFile", ".leksotron-save",
                [](const std::string&) { return logOf({replaceStep("RAPORT", "ZASADY.TXT", kPlantedOld)}); }},
        Planted{"CommittedReplaceOutside", ".leksotron-save-done",
                [](const std::string&) { return logOf({replaceStep("../other/secret", kPlantedNew, kPlantedOld)}); }},
        Planted{"AbsoluteWithDotDot", ".leksotron-save-done",
                [](const std::string& away) {
                  const std::string up = away.substr(0, away.rfind("/other/")) + "/other/../class/RAPORT";
                  return logOf({replaceStep(up, kPlantedNew, kPlantedOld)});
                }},
        Planted{"NotALogAtAll", ".leksotron-save",
                [](const std::string&) { return std::string("just some notes\n"); }}),
    [](const auto& named) { return std::string(named.param.what); });

// The numbered files open nothing for writing through a link of another user's; the user's own link
// they follow.
TEST_F(PlantedLog, TheNumberedFilesWriteThroughNoLinkOfAnotherUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  constexpr uid_t kOther = 4321;
  const fs::path target = root_ / "other" / "secret";
  for (const bool others : {true, false}) {
    SCOPED_TRACE(others ? "another user's link" : "the user's own link");
    fs::remove(dir_ / "NOTATKI.TXT");
    fs::create_symlink(target, dir_ / "NOTATKI.TXT");
    if (others) {
      ASSERT_EQ(::lchown((dir_ / "NOTATKI.TXT").c_str(), kOther, kOther), 0);
    }
    PosixFileSystem files(dir_.string());
    Disk disk(files);
    int failed = 0;
    try {
      disk.openFile("NOTATKI.TXT", 'A', 1);
      disk.writeBytes(1, "dopisane\r\n");
      disk.closeAll();
    } catch (const DosError& e) {
      failed = e.number;
    }
    EXPECT_EQ(failed, others ? dos::kPermissionDenied : 0);
    EXPECT_EQ(read(target), others ? kSecret : kSecret + "dopisane\r\n");
  }
}

// What a name is taken by that is no log at all: it never blocks the start, and saves say in the
// error log which file is in the way until it is gone.
struct InTheWay {
  const char* what;
  const char* name;
  std::function<void(const fs::path& at, const fs::path& root)> make;
};

void PrintTo(const InTheWay& p, std::ostream* os) { *os << p.what; }

class NoLogInTheWay : public PlantedLog, public ::testing::WithParamInterface<InTheWay> {};

TEST_P(NoLogInTheWay, IsNamedAndSavesGoOnOnceItIsGone) {
  GetParam().make(dir_ / GetParam().name, root_);
  const auto before = snapshot(root_);
  const std::string log = repair();
  EXPECT_NE(log.find(GetParam().name), std::string::npos) << log;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(save(), dos::kPermissionDenied);
  const std::string atSave = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(atSave.find(GetParam().name), std::string::npos) << atSave;
  EXPECT_NE(atSave.find("in the way"), std::string::npos) << atSave;
  EXPECT_EQ(snapshot(root_), before);
  fs::remove_all(dir_ / GetParam().name);
  EXPECT_EQ(save(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NoLogInTheWay,
    ::testing::Values(InTheWay{"Folder", ".leksotron-save",
                               [](const fs::path& at, auto&) { fs::create_directory(at); }},
                      InTheWay{"FolderAsCommitted", ".leksotron-save-done",
                               [](const fs::path& at, auto&) { fs::create_directory(at); }},
                      InTheWay{"Fifo", ".leksotron-save",
                               [](const fs::path& at, auto&) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); }},
                      // A link to a log that would be trusted is not followed either: a log is never a link.
                      InTheWay{"LinkToAGoodLog", ".leksotron-save",
                               [](const fs::path& at, const fs::path& root) {
                                 write(root / "other" / "log", logOf({appendStep("TEST.TXT", kCut)}));
                                 fs::create_symlink(root / "other" / "log", at);
                               }}),
    [](const auto& named) { return std::string(named.param.what); });

// The same through the screens: the start reaches the main menu, and a save shows the access screen.
TEST(PlantedLogOnScreen, TheStartGoesOnAndASaveShowsTheAccessScreen) {
  Scenario s;
  s.writeFile("TEST.TXT", kTwo);
  s.writeFile("RAPORT", countBytes(2));
  s.writeFile("ZASADY.TXT", "Zasada.\r\n*\r\n");
  s.writeFile(".leksotron-save", logOf({appendStep("../outside", 0, "")}));
  s.start([](Pc& pc) { return runLeksotron(pc); });
  s.press(keys::Enter);
  ASSERT_TRUE(probe::mainScreenShown(s.screen()));
  s.press({keys::End, keys::Enter, Key::ch('d')});
  s.type("Nowy test u");
  s.press({keys::Esc, Key::ch('T')});
  EXPECT_EQ(s.text(13, 30, 52), "Zbiory są zabezpieczone");
  EXPECT_EQ(s.readFile("TEST.TXT"), kTwo);
  EXPECT_EQ(s.readFile("RAPORT"), countBytes(2));
}

// No screen of the program may name the file, so the end of the program does: a line for the normal
// terminal naming it, after a start that found it, and none after a start that found nothing wrong.
TEST(PlantedLogOnScreen, TheEndOfTheProgramNamesTheFileInTheWay) {
  for (const bool planted : {true, false}) {
    SCOPED_TRACE(planted ? "planted" : "clean");
    Scenario s;
    s.writeFile("TEST.TXT", kTwo);
    s.writeFile("RAPORT", countBytes(2));
    s.writeFile("ZASADY.TXT", "Zasada.\r\n*\r\n");
    if (planted) s.writeFile(".leksotron-save", logOf({appendStep("../outside", 0, "")}));
    s.start([](Pc& pc) { return runLeksotron(pc); });
    s.press({keys::Enter, keys::Esc, Key::ch('W')});
    ASSERT_TRUE(s.ended());
    if (planted) {
      EXPECT_NE(s.result().notice.find((s.dir() / ".leksotron-save").string()), std::string::npos) << s.result().notice;
      EXPECT_NE(s.result().notice.find("blokuje zapis"), std::string::npos) << s.result().notice;
    } else {
      EXPECT_EQ(s.result().notice, "");
    }
  }
}

}  // namespace
}  // namespace lk
