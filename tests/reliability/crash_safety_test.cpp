// Saves and deletions killed with SIGKILL at every change they make to the disk: before it, right after
// it, and (for writes of more than a page) half-way through it. Then the trainer is started again, as
// the teacher would; after that TEST.TXT and RAPORT must each be wholly the old or wholly the new file,
// both old or both new (RAPORT counting the tests of TEST.TXT), and every test must read back as the
// test screen reads it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Disk.h"
#include "platform/DosError.h"
#include "platform/backends/PosixFileSystem.h"
#include "platform/Numbers.h"
#include "spelling/Records.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

struct DriverRun {
  int exitCode = -1;
  int signal = 0;
  std::string out;
};

DriverRun runDriver(const fs::path& dir, const std::string& op, const std::string& arg, int killAt, const char* mode) {
  const std::string command = std::string(LK_CRASH_DRIVER) + " '" + dir.string() + "' " + op + " '" + arg + "' " +
                              std::to_string(killAt) + " " + mode + " 2>&1";
  DriverRun r;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = ::pclose(p);
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  // popen runs the command through sh, which reports a killed child as 128 + the signal.
  if (r.exitCode == 128 + SIGKILL) r.signal = SIGKILL;
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::string collectionOf(int tests) {
  std::string bytes;
  for (int n = 1; n <= tests; ++n) {
    bytes += recordBytes(n, "@");
    for (int line = 0; line < 1 + n % 4; ++line)
      bytes += recordBytes(n, "Test " + std::to_string(n) + " linia " + std::to_string(line) + std::string(40, 'u'));
    bytes += recordBytes(n, "*");
  }
  return bytes;
}

// What the program would make of the files: every test of the count found and read to its end
// marker as the test screen reads it. An empty text when all is well, else what went wrong.
std::string readEveryTest(const fs::path& dir) {
  PosixFileSystem files(dir.string());
  Disk disk(files);
  try {
    for (const char* name : {"TEST.TXT", "ZASADY.TXT", "RAPORT"}) {  // the start-up's checks
      disk.openFile(name, 'I', 1);
      disk.closeFile(1);
    }
    disk.openFile("RAPORT", 'I', 1);
    const long long count = roundHalfEven(disk.readNumber(1));
    disk.closeFile(1);
    for (long long n = 1; n <= count; ++n) {
      disk.openFile("TEST.TXT", 'I', 9);
      long long last = 0;
      while (last != n && !disk.atEnd(9)) last = roundHalfEven(readRecord(disk, 9).number);
      if (disk.atEnd(9)) return "test " + std::to_string(n) + " of " + std::to_string(count) + " is not there";
      int lines = 0;
      while (readRecord(disk, 9).text != "*")
        if (++lines > 18) return "test " + std::to_string(n) + " has no end";
      disk.closeFile(9);
    }
  } catch (const DosError& e) {
    return "reading fails with error " + std::to_string(e.number);
  }
  return {};
}

long long endMarkers(const std::string& collection) {
  long long n = 0;
  for (std::size_t at = 0; (at = collection.find(",\"*\"\r\n", at)) != std::string::npos; at += 6) ++n;
  return n;
}

struct Case {
  const char* name;
  int tests;
  std::string op;   // append or delete
  std::string arg;  // the text typed, or the number of the test deleted
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CrashSafety : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lk-crash-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void reset() {
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    write(dir_ / "TEST.TXT", oldCollection_);
    write(dir_ / "RAPORT", oldCounter_);
    write(dir_ / "ZASADY.TXT", "Zasada.\r\n*\r\n");
  }

  fs::path dir_;
  std::string oldCollection_, oldCounter_;
};

TEST_P(CrashSafety, EveryKillLeavesBothFilesOldOrBothNew) {
  const Case& c = GetParam();
  oldCollection_ = collectionOf(c.tests);
  oldCounter_ = countBytes(c.tests);

  // The whole operation once, listing its changes of the disk.
  reset();
  const DriverRun whole = runDriver(dir_, c.op, c.arg, 0, "after");
  ASSERT_EQ(whole.exitCode, 0) << whole.out;
  const std::string newCollection = read(dir_ / "TEST.TXT");
  const std::string newCounter = read(dir_ / "RAPORT");
  ASSERT_NE(newCollection, oldCollection_) << "the operation changed nothing";
  ASSERT_EQ(readEveryTest(dir_), "");
  std::vector<std::string> changes;
  std::istringstream lines(whole.out);
  for (std::string line; std::getline(lines, line);) changes.push_back(line);
  ASSERT_FALSE(changes.empty());

  int faults = 0;
  for (std::size_t i = 1; i <= changes.size(); ++i) {
    std::vector<const char*> modes = {"before", "after"};
    std::size_t bytes = 0;
    if (std::sscanf(changes[i - 1].c_str(), "write %*s %zu", &bytes) == 1 && bytes > 4096) modes.push_back("torn");
    for (const char* mode : modes) {
      reset();
      const DriverRun killed = runDriver(dir_, c.op, c.arg, static_cast<int>(i), mode);
      ASSERT_EQ(killed.signal, SIGKILL) << "change " << i << " was not reached: " << killed.out;
      const DriverRun restart = runDriver(dir_, "start", "-", 0, "after");
      ASSERT_EQ(restart.exitCode, 0) << "the trainer does not start after a kill " << mode << " change " << i
                                     << ": " << restart.out;
      const std::string collection = read(dir_ / "TEST.TXT");
      const std::string counter = read(dir_ / "RAPORT");
      const bool collectionWhole = collection == oldCollection_ || collection == newCollection;
      const bool counterWhole = counter == oldCounter_ || counter == newCounter;
      const bool together = (collection == oldCollection_) == (counter == oldCounter_);
      const std::string reading = collectionWhole && counterWhole ? readEveryTest(dir_) : "";
      if (collectionWhole && counterWhole && together && reading.empty()) continue;
      if (++faults > 6) continue;  // enough to see the pattern
      ADD_FAILURE() << "killed " << mode << " change " << i << " (" << changes[i - 1] << "): TEST.TXT "
                    << (collection == oldCollection_   ? "old"
                        : collection == newCollection ? "new"
                                                      : "neither old nor new")
                    << ", RAPORT "
                    << (counter == oldCounter_ ? "old" : counter == newCounter ? "new" : "neither old nor new")
                    << " (counts " << roundHalfEven(leadingNumber(counter)) << ", " << endMarkers(collection)
                    << " tests in TEST.TXT)" << (reading.empty() ? "" : "; " + reading);
    }
  }
  EXPECT_EQ(faults, 0) << "kills that left the collection broken, of " << changes.size() << " changes";
}

INSTANTIATE_TEST_SUITE_P(Collections, CrashSafety,
                         ::testing::Values(Case{"AppendToEmpty", 0, "append", "Pierwszy test u"},
                                           Case{"AppendToOne", 1, "append", "Drugi test u"},
                                           Case{"AppendToSixty", 60, "append", "Nowy test u"},
                                           Case{"DeleteTheOnlyTest", 1, "delete", "1"},
                                           Case{"DeleteTheFirstOfFive", 5, "delete", "1"},
                                           Case{"DeleteTheLastOfFive", 5, "delete", "5"},
                                           Case{"DeleteFromSixty", 60, "delete", "30"}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace lk
