// WYNIKI.CSV as the trainer writes it: the header with the first row, every row in one appending
// write, the time and the user from the service, and every failure kept to the log.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/FileJournal.h"
#include "platform/backends/HostIdentity.h"
#include "platform/backends/PosixFileSystem.h"
#include "platform/testkit/FaultyFileSystem.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using Call = FaultyFileSystem::Call;

const std::string kHeader =
    "czas,użytkownik,rodzaj,test,luki,uzupełnione,błędne litery,podpowiedzi,wynik,sekundy,wyrazy z błędami\r\n";
const std::string kRow = "2024-05-06T14:03:09+02:00,ola,u/ó,7,9,9,1,2,ukończony,41,góra\r\n";
const std::string kOldRow = "2024-05-06T11:00:00+02:00,ala,rz/ż,1,5,2,0,0,przerwany,8,\r\n";
const std::string kLogged = "leksotron: a test result was not written to WYNIKI.CSV: ";

journal::Row testRow() {
  journal::Row r;
  r.kind = "u/ó";
  r.test = 7;
  r.gaps = 9;
  r.answered = 9;
  r.wrong = 1;
  r.hints = 2;
  r.outcome = journal::Outcome::Finished;
  r.seconds = 41;
  r.words = {"góra"};
  return r;
}

class JournalFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "lk-journal-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    posix = std::make_unique<PosixFileSystem>(dir.string());
    faulty = std::make_unique<FaultyFileSystem>(*posix);
    // 12:03:09 UTC, 14:03:09 in a Warsaw summer.
    journal = std::make_unique<FileJournal>(
        *faulty,
        [] {
          return WallTime{1714996989, 7200};
        },
        "ola", log);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }

  fs::path dir;
  std::ostringstream log;
  std::unique_ptr<PosixFileSystem> posix;
  std::unique_ptr<FaultyFileSystem> faulty;
  std::unique_ptr<FileJournal> journal;
};

TEST_F(JournalFile, ANewFileGetsItsHeaderAndFirstRowInOneWrite) {
  journal->add(testRow());
  EXPECT_EQ(read("WYNIKI.CSV"), kHeader + kRow);
  EXPECT_EQ(faulty->calls(Call::Write), 1);
  EXPECT_EQ(log.str(), "");
  EXPECT_EQ(fs::status(dir / "WYNIKI.CSV").type(), fs::file_type::regular);
}

TEST_F(JournalFile, AnExistingFileGetsTheRowAppendedInOneWrite) {
  write("WYNIKI.CSV", kHeader + kOldRow);
  journal->add(testRow());
  EXPECT_EQ(read("WYNIKI.CSV"), kHeader + kOldRow + kRow);
  EXPECT_EQ(faulty->calls(Call::Write), 1);
  journal->add(testRow());
  EXPECT_EQ(read("WYNIKI.CSV"), kHeader + kOldRow + kRow + kRow);
  EXPECT_EQ(log.str(), "");
}

TEST_F(JournalFile, AFileEmptiedByHandGetsAHeaderAgain) {
  write("WYNIKI.CSV", "");
  journal->add(testRow());
  EXPECT_EQ(read("WYNIKI.CSV"), kHeader + kRow);
}

TEST_F(JournalFile, AFileInAnotherLetterCaseIsTheJournal) {
  write("wyniki.csv", kHeader + kOldRow);
  journal->add(testRow());
  EXPECT_EQ(read("wyniki.csv"), kHeader + kOldRow + kRow);
  EXPECT_FALSE(fs::exists(dir / "WYNIKI.CSV"));
}

TEST_F(JournalFile, AUserNameWithACommaIsQuoted) {
  FileJournal named(
      *faulty,
      [] {
        return WallTime{1714996989, 7200};
      },
      "Nowak, Ola", log);
  named.add(testRow());
  EXPECT_EQ(read("WYNIKI.CSV"),
            kHeader + "2024-05-06T14:03:09+02:00,\"Nowak, Ola\",u/ó,7,9,9,1,2,ukończony,41,góra\r\n");
}

struct FailureCase {
  const char* name;
  FaultyFileSystem::Fault fault;
  bool journalExists;  // the file is there before the row
  std::string logged;  // what the log says after the fixed start
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class JournalFailure : public JournalFile, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(JournalFailure, IsOnlyLoggedAndLeavesTheFileWhole) {
  const FailureCase& c = GetParam();
  if (c.journalExists) write("WYNIKI.CSV", kHeader + kOldRow);
  faulty->arm(c.fault);
  journal->add(testRow());  // no exception, whatever happens
  EXPECT_EQ(faulty->faultsHit(), 1);
  EXPECT_EQ(log.str(), kLogged + c.logged + "\n");
  if (c.journalExists) {
    EXPECT_EQ(read("WYNIKI.CSV"), kHeader + kOldRow);
  }
  // The next row, once the fault has gone, stands on a line of its own.
  faulty->clearFaults();
  journal->add(testRow());
  EXPECT_TRUE(read("WYNIKI.CSV").ends_with("\r\n" + kRow));
}

INSTANTIATE_TEST_SUITE_P(
    Table, JournalFailure,
    ::testing::Values(
        FailureCase{"DiskFullOnTheFirstRow",
                    {Call::Write, 1, ENOSPC, std::nullopt, false, {}},
                    false,
                    "No space left on device"},
        FailureCase{
            "DiskFullOnALaterRow", {Call::Write, 1, ENOSPC, std::nullopt, false, {}}, true, "No space left on device"},
        FailureCase{"ReadOnlyFileSystem",
                    {Call::Open, 1, EROFS, std::nullopt, false, "WYNIKI.CSV"},
                    false,
                    "Read-only file system"},
        FailureCase{"NoPermissionOnAnExistingFile",
                    {Call::Open, 1, EACCES, std::nullopt, true, "WYNIKI.CSV"},
                    true,
                    "Permission denied"},
        FailureCase{"WriteError", {Call::Write, 1, EIO, std::nullopt, false, {}}, true, "Input/output error"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(JournalFile, ARowCutShortByAFullDiskEndsItsLineSoTheNextRowIsWhole) {
  write("WYNIKI.CSV", kHeader + kOldRow);
  faulty->shortWriteNth(1, 10);
  journal->add(testRow());
  EXPECT_EQ(log.str(), kLogged + "only 10 of " + std::to_string(kRow.size()) + " bytes written\n");
  EXPECT_EQ(read("WYNIKI.CSV"), kHeader + kOldRow + kRow.substr(0, 10) + "\r\n");
  journal->add(testRow());
  EXPECT_EQ(read("WYNIKI.CSV"), kHeader + kOldRow + kRow.substr(0, 10) + "\r\n" + kRow);
}

TEST_F(JournalFile, ADirectoryOfThatNameIsOnlyLogged) {
  fs::create_directory(dir / "WYNIKI.CSV");
  journal->add(testRow());
  EXPECT_EQ(log.str(), kLogged + "Is a directory\n");
  EXPECT_TRUE(fs::is_empty(dir / "WYNIKI.CSV"));
}

TEST_F(JournalFile, AFifoOfThatNameDoesNotHoldTheTrainerUp) {
  ASSERT_EQ(::mkfifo((dir / "WYNIKI.CSV").c_str(), 0600), 0);
  journal->add(testRow());  // a blocking open or read would never come back
  EXPECT_EQ(fs::status(dir / "WYNIKI.CSV").type(), fs::file_type::fifo);
}

TEST_F(JournalFile, AReadOnlyFolderIsOnlyLogged) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder; the fault seam covers this case";
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  journal->add(testRow());
  EXPECT_EQ(log.str(), kLogged + "Permission denied\n");
  EXPECT_FALSE(fs::exists(dir / "WYNIKI.CSV"));
}

TEST_F(JournalFile, AFileThatMayBeWrittenButNotReadIsStillAppendedTo) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its permissions";
  write("WYNIKI.CSV", kHeader + kOldRow);
  fs::permissions(dir / "WYNIKI.CSV", fs::perms::owner_write);
  journal->add(testRow());
  fs::permissions(dir / "WYNIKI.CSV", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read("WYNIKI.CSV"), kHeader + kOldRow + kRow);
  EXPECT_EQ(log.str(), "");
}

// ---- who and when, from the host

class Environment : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"LOGNAME", "USER", "TZ"})
      if (const char* value = std::getenv(v)) saved_.emplace_back(v, value);
  }
  void TearDown() override {
    for (const char* v : {"LOGNAME", "USER", "TZ"}) ::unsetenv(v);
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    ::tzset();
  }
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(Environment, TheLoginNameComesFromLognameThenUser) {
  ::setenv("LOGNAME", "ola", 1);
  ::setenv("USER", "ula", 1);
  EXPECT_EQ(loginName(), "ola");
  ::unsetenv("LOGNAME");
  EXPECT_EQ(loginName(), "ula");
  ::setenv("USER", "", 1);
  EXPECT_FALSE(loginName().empty());  // the account's own name, or its number
}

struct ZoneCase {
  const char* name;
  const char* tz;
  int offset;
};

void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.name; }

class WallClockZone : public Environment, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(WallClockZone, GivesTheOffsetOfTheLocalTime) {
  ::setenv("TZ", GetParam().tz, 1);
  const std::time_t before = std::time(nullptr);
  const WallTime now = hostWallTime();
  EXPECT_EQ(now.utcOffset, GetParam().offset);
  EXPECT_GE(now.seconds, before);
  EXPECT_LE(now.seconds, before + 2);
}

// Zones written out in the POSIX form need no time zone database.
INSTANTIATE_TEST_SUITE_P(Table, WallClockZone,
                         ::testing::Values(ZoneCase{"Utc", "UTC0", 0}, ZoneCase{"ThreeHoursEast", "XYZ-3", 10800},
                                           ZoneCase{"FiveAndAHalfEast", "IST-5:30", 19800},
                                           ZoneCase{"FiveWest", "EST5", -18000}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace lk
