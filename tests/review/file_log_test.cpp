// POWTORKA.CSV as the trainer writes and reads it: the header with the first row, every row in one
// appending write, a failing disk only logged, a row cut by a kill leaving the next one whole, and
// what others planted in the folder (a link, a FIFO, a folder) neither followed nor waited on.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/FileReviewLog.h"
#include "platform/backends/PosixFileSystem.h"
#include "platform/testkit/FaultyFileSystem.h"
#include "support/Cases.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using Call = FaultyFileSystem::Call;
using testcases::PrintTo;

const std::string kHeader = "czas,użytkownik,zdarzenie,rodzaj,wyraz,wiersz,ocena\r\n";
// 2027-01-04 10:00 in Warsaw.
const std::string kRow = "2027-01-04T10:00:00+01:00,ola,test,u/ó,góra,Na górze róże,źle\r\n";
const std::string kLogged = "leksotron: a review row was not written to POWTORKA.CSV: ";

review::LogRow missed(std::string word = "góra") {
  review::LogRow r;
  r.event = review::Event::Missed;
  r.kind = "u/ó";
  r.word = std::move(word);
  r.line = "Na górze róże";
  r.rating = review::Rating::Again;
  return r;
}

class ReviewLogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "lk-review-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    posix = std::make_unique<PosixFileSystem>(dir.string());
    faulty = std::make_unique<FaultyFileSystem>(*posix);
    log = std::make_unique<FileReviewLog>(
        *faulty,
        [] {
          return WallTime{1799053200, 3600};
        },
        "ola", errors);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
  }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name = "POWTORKA.CSV") const {
    std::ifstream in(dir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path dir;
  std::ostringstream errors;
  std::unique_ptr<PosixFileSystem> posix;
  std::unique_ptr<FaultyFileSystem> faulty;
  std::unique_ptr<FileReviewLog> log;
};

TEST_F(ReviewLogFile, TheFirstRowComesWithTheHeaderAndEveryRowInOneWrite) {
  log->add(missed());
  EXPECT_EQ(read(), kHeader + kRow);
  faulty->resetCounts();
  log->add(missed());
  EXPECT_EQ(read(), kHeader + kRow + kRow);
  EXPECT_EQ(faulty->calls(Call::Write), 1);
  EXPECT_EQ(errors.str(), "");
}

TEST_F(ReviewLogFile, AnEmptiedFileGetsItsHeaderAgainAndAnotherCaseOfTheNameIsKept) {
  write("powtorka.csv", "");
  log->add(missed());
  EXPECT_EQ(read("powtorka.csv"), kHeader + kRow);
  EXPECT_FALSE(fs::exists(dir / "POWTORKA.CSV"));
}

struct FaultCase {
  const char* name;
  Call call;
  int error;
  std::optional<std::size_t> shortWrite;
  const char* logged;  // after kLogged
};

const FaultCase kFaults[] = {
    {"DiskFull", Call::Write, ENOSPC, std::nullopt, "No space left on device"},
    {"InputOutputError", Call::Write, EIO, std::nullopt, "Input/output error"},
    {"ReadOnlyDisk", Call::Open, EROFS, std::nullopt, "Read-only file system"},
    {"NoPermission", Call::Open, EACCES, std::nullopt, "Permission denied"},
    {"ShortWrite", Call::Write, 0, 20, "only 20 of 69 bytes written"},
    {"CloseFails", Call::Close, EIO, std::nullopt, "Input/output error"},
};

class ReviewLogFault : public ReviewLogFile, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ReviewLogFault, IsOnlyLoggedAndTheNextRowIsWhole) {
  const FaultCase& c = GetParam();
  log->add(missed());  // the file and its header
  faulty->arm({c.call, 1, c.error, c.shortWrite, false, {}});
  log->add(missed("król"));
  EXPECT_EQ(errors.str(), kLogged + c.logged + "\n");
  log->add(missed("mózg"));
  // Whatever the fault left, the rows before and after it read back whole.
  const ReviewPlan plan = log->plan();
  std::vector<std::string> words;
  for (const review::Item& i : plan.due) words.push_back(i.word);
  EXPECT_EQ(words.front(), "góra");
  EXPECT_EQ(words.back(), "mózg");
  EXPECT_TRUE(read().ends_with("\r\n2027-01-04T10:00:00+01:00,ola,test,u/ó,mózg,Na górze róże,źle\r\n") ||
              read() == kHeader + kRow + "2027-01-04T10:00:00+01:00,ola,test,u/ó,mózg,Na górze róże,źle\r\n");
}

INSTANTIATE_TEST_SUITE_P(Faults, ReviewLogFault, ::testing::ValuesIn(kFaults), caseName);

TEST_F(ReviewLogFile, ARowCutByAKillIsPassedOverAndTheNextStartsOnALineOfItsOwn) {
  // What a trainer killed inside its write leaves: part of a row, no line end.
  write("POWTORKA.CSV", kHeader + kRow + "2027-01-04T10:00:00+01:00,ola,test,u/ó,kr");
  log->add(missed("mózg"));
  EXPECT_EQ(read(), kHeader + kRow + "2027-01-04T10:00:00+01:00,ola,test,u/ó,kr\r\n" +
                        "2027-01-04T10:00:00+01:00,ola,test,u/ó,mózg,Na górze róże,źle\r\n");
  const ReviewPlan plan = log->plan();
  ASSERT_EQ(plan.due.size(), 2u);
  EXPECT_EQ(plan.due[0].word, "góra");
  EXPECT_EQ(plan.due[1].word, "mózg");
  EXPECT_EQ(errors.str(), "leksotron: passed over damaged rows of POWTORKA.CSV: 1\n");
}

TEST_F(ReviewLogFile, APlantedLinkIsNeitherWrittenNorReadThrough) {
  const fs::path outside = dir.parent_path() / (dir.filename().string() + "-teachers-file");
  std::ofstream(outside, std::ios::binary) << "the teacher's own\n";
  fs::create_symlink(outside, dir / "POWTORKA.CSV");
  log->add(missed());
  EXPECT_TRUE(log->plan().due.empty());
  std::ifstream in(outside, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the teacher's own\n");
  EXPECT_EQ(errors.str(), kLogged + "it is a symbolic link, which is not followed\n" +
                              "leksotron: could not read POWTORKA.CSV: it is a symbolic link, which is not followed\n");
  fs::remove(outside);
}

TEST_F(ReviewLogFile, AFifoOrAFolderOfThatNameHoldsNothingUp) {
  ASSERT_EQ(::mkfifo((dir / "POWTORKA.CSV").c_str(), 0666), 0);
  log->add(missed());
  EXPECT_TRUE(log->plan().due.empty());
  EXPECT_EQ(errors.str(), kLogged + "it is not a regular file\n" +
                              "leksotron: could not read POWTORKA.CSV: it is not a regular file\n");
  fs::remove(dir / "POWTORKA.CSV");
  fs::create_directory(dir / "POWTORKA.CSV");
  errors.str("");
  log->add(missed());
  EXPECT_TRUE(log->plan().due.empty());
  EXPECT_NE(errors.str().find(kLogged), std::string::npos);
}

TEST_F(ReviewLogFile, AReadFailureLeavesWhatWasReadAndIsLogged) {
  log->add(missed());
  faulty->arm({Call::Read, 1, EIO, std::nullopt, false, {}});
  EXPECT_TRUE(log->plan().due.empty());
  EXPECT_EQ(errors.str(), "leksotron: could not read all of POWTORKA.CSV: Input/output error\n");
  EXPECT_EQ(log->plan().due.size(), 1u);
}

TEST_F(ReviewLogFile, ALogOfAnotherPupilOnlyIsNothingDueForThisOne) {
  write("POWTORKA.CSV", kHeader + "2027-01-04T09:00:00+01:00,jan,test,u/ó,góra,góra,źle\r\n");
  const ReviewPlan plan = log->plan();
  EXPECT_TRUE(plan.due.empty());
  EXPECT_FALSE(plan.next);
  EXPECT_EQ(plan.today, 20822);
}

}  // namespace
}  // namespace lk
