// Saves and deletions stopped at every change they make to the disk: by a kill (before the change,
// after it, and half-way through a write of more than a page) and by a power cut (everything not yet
// made durable thrown away). Also when a change fails first (a full disk, a store the disk takes only
// in part, an input/output error), so that the stop strikes while the failure is being undone; and a
// start-up repair stopped at every change it makes. Then the trainer is started again, as the teacher
// would: afterwards TEST.TXT and RAPORT must each be wholly the old or wholly the new file, both old or
// both new (RAPORT counting the tests of TEST.TXT), every test must read back as the test screen reads
// it, no file of the save may be left, and the user's own files beside the collection must be as they
// were.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "collection/Records.h"
#include "platform/Disk.h"
#include "platform/DosError.h"
#include "platform/Numbers.h"
#include "platform/backends/PosixFileSystem.h"
#include "support/SaveLeftovers.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

struct DriverRun {
  int exitCode = -1;
  int signal = 0;
  std::string out;
  bool died() const { return signal == SIGKILL || exitCode == 137; }
};

DriverRun runDriver(const fs::path& dir, const std::string& op, const std::string& arg,
                    const std::string& options = "") {
  const std::string command =
      std::string(LK_CRASH_DRIVER) + " '" + dir.string() + "' " + op + " '" + arg + "' " + options + " 2>&1";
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

// The changes of the disk a run makes, as the driver lists them: "12 write TEST.TXT 29".
struct Change {
  int index = 0;
  std::string what;
  std::string name;
  std::size_t bytes = 0;
};

std::vector<Change> changesOf(const DriverRun& run) {
  std::vector<Change> changes;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    Change c;
    std::istringstream f(line);
    if (f >> c.index >> c.what >> c.name >> c.bytes) changes.push_back(c);
  }
  return changes;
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

// Files of the user's own beside the collection, spelt as the trainer's files are but not theirs:
// nothing may ever remove or change them.
const std::vector<std::pair<std::string, std::string>> kUsersFiles = {
    {"raport.tmp", "moje notatki\n"},
    {"Test.tmp", "1,\"@\"\r\n1,\"kopia\"\r\n1,\"*\"\r\n"},
};

struct Case {
  const char* name;
  int tests;
  std::string op;            // append or delete
  std::string arg;           // the text typed, or the number of the test deleted
  bool repairKills = false;  // also stop the start-up repair at each of its changes
  std::string driver = "";   // options of the driver for every run of the operation
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// One way a run fails before it is stopped: the change it strikes and the failure.
struct Fault {
  int at = 0;       // 0: none
  std::string how;  // driver options: "error=ENOSPC", "short=7", ...
  std::string options() const { return at == 0 ? "" : "fail=" + std::to_string(at) + " " + how; }
  std::string describe() const { return at == 0 ? "no failure" : "change " + std::to_string(at) + " failing " + how; }
};

class CrashSafety : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lk-crash-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    const Case& c = GetParam();
    oldCollection_ = collectionOf(c.tests);
    oldCounter_ = countBytes(c.tests);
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
    for (const auto& [name, bytes] : kUsersFiles) write(dir_ / name, bytes);
  }
  DriverRun runOp(const std::string& options) {
    return runDriver(dir_, GetParam().op, GetParam().arg, GetParam().driver + " " + options);
  }

  // After a stop and a new start: empty when all promises hold, else what is wrong.
  std::string judge() {
    const std::string collection = read(dir_ / "TEST.TXT");
    const std::string counter = read(dir_ / "RAPORT");
    const bool collectionOld = collection == oldCollection_, collectionNew = collection == newCollection_;
    const bool counterOld = counter == oldCounter_, counterNew = counter == newCounter_;
    std::string wrong;
    if (!(collectionOld || collectionNew) || !(counterOld || counterNew) || collectionOld != counterOld) {
      wrong = std::string("TEST.TXT ") +
              (collectionOld   ? "old"
               : collectionNew ? "new"
                               : "neither old nor new") +
              ", RAPORT " +
              (counterOld   ? "old"
               : counterNew ? "new"
                            : "neither old nor new") +
              " (counts " + std::to_string(roundHalfEven(leadingNumber(counter))) + ", " +
              std::to_string(endMarkers(collection)) + " tests in TEST.TXT)";
    } else if (std::string reading = readEveryTest(dir_); !reading.empty()) {
      wrong = reading;
    }
    for (const std::string& left : test::saveLeftovers(dir_)) wrong += " left behind: " + left;
    for (const auto& [name, bytes] : kUsersFiles)
      if (read(dir_ / name) != bytes) wrong += " the user's " + name + " changed";
    return wrong;
  }

  // Runs the operation with the fault, stopped at `stop` in `mode`; then the start-up, itself stopped
  // at each of its own changes when asked. Reports every broken promise.
  void stopAndRestart(const Fault& fault, int stop, const std::string& mode, bool repairKills, int& faults) {
    auto report = [&](const std::string& what) {
      if (++faults <= 8)
        ADD_FAILURE() << fault.describe() << ", stopped (" << mode << ") at change " << stop << ": " << what;
    };
    reset();
    const DriverRun killed = runOp(fault.options() + " kill=" + std::to_string(stop) + " mode=" + mode);
    if (!killed.died()) return report("change not reached: " + killed.out);
    // Many stops leave the same files (after one change is before the next): the repair is stopped in
    // turn only from states not seen yet.
    const bool newState = repairKills && seen_.insert(stateOf()).second;
    const fs::path stopped = dir_.string() + "-stopped";
    if (newState) {
      fs::remove_all(stopped);
      fs::copy(dir_, stopped, fs::copy_options::recursive);
    }
    const DriverRun repair = runDriver(dir_, "start", "-");
    if (repair.exitCode != 0) return report("the trainer does not start again: " + repair.out);
    if (const std::string wrong = judge(); !wrong.empty()) report(wrong);
    if (!newState) return;
    for (const Change& c : changesOf(repair)) {
      for (const char* repairMode : {"after", "power"}) {
        fs::remove_all(dir_);
        fs::copy(stopped, dir_, fs::copy_options::recursive);
        const DriverRun cut = runDriver(dir_, "start", "-", "kill=" + std::to_string(c.index) + " mode=" + repairMode);
        if (!cut.died()) {
          report("repair change " + std::to_string(c.index) + " not reached");
          continue;
        }
        const DriverRun again = runDriver(dir_, "start", "-");
        if (again.exitCode != 0) {
          report("no start after the repair was stopped: " + again.out);
          continue;
        }
        if (const std::string wrong = judge(); !wrong.empty())
          report("the repair stopped (" + std::string(repairMode) + ") at its change " + std::to_string(c.index) +
                 " (" + c.what + " " + c.name + "): " + wrong);
      }
    }
    fs::remove_all(stopped);
  }

  // The files as a stop left them, the process numbers in the save's file names left out.
  std::string stateOf() {
    std::string state;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      const std::string bytes = read(dir_ / n);
      std::string key = n;
      if (isSaveFileName(n)) std::erase_if(key, [](char ch) { return ch >= '0' && ch <= '9'; });
      state += key + ":" + std::to_string(bytes.size()) + ":";
      if (!isSaveFileName(n)) state += bytes;
      state += "\n";
    }
    return state;
  }

  std::set<std::string> seen_;
  fs::path dir_;
  std::string oldCollection_, oldCounter_, newCollection_, newCounter_;
};

TEST_P(CrashSafety, EveryStopLeavesBothFilesOldOrBothNew) {
  const Case& c = GetParam();
  // The whole operation once, listing its changes of the disk.
  reset();
  const DriverRun whole = runOp("");
  ASSERT_EQ(whole.exitCode, 0) << whole.out;
  newCollection_ = read(dir_ / "TEST.TXT");
  newCounter_ = read(dir_ / "RAPORT");
  ASSERT_NE(newCollection_, oldCollection_) << "the operation changed nothing";
  ASSERT_EQ(judge(), "");
  const std::vector<Change> changes = changesOf(whole);
  ASSERT_FALSE(changes.empty());

  // The failures: every write refused by a full disk, stores cut short to several sizes, and an
  // input/output error at every flush, truncation, second name and rename.
  std::vector<Fault> plans = {{}};
  for (const Change& ch : changes) {
    if (ch.what == "write") {
      plans.push_back({ch.index, "error=ENOSPC"});
      for (std::size_t keep : {std::size_t{0}, std::size_t{1}, ch.bytes - 1})
        if (keep < ch.bytes) plans.push_back({ch.index, "short=" + std::to_string(keep)});
    } else if (ch.what == "fsync" || ch.what == "ftruncate" || ch.what == "rename" || ch.what == "link" ||
               ch.what == "syncdir") {
      plans.push_back({ch.index, "error=EIO"});
    }
  }

  int faults = 0;
  for (const Fault& fault : plans) {
    // The run with the failure, to its end: its own changes (the undo's among them) and its outcome.
    reset();
    const DriverRun failing = runOp(fault.options());
    ASSERT_EQ(failing.exitCode, 0) << fault.describe() << ": " << failing.out;
    if (const std::string wrong = judge(); !wrong.empty()) ADD_FAILURE() << fault.describe() << ": " << wrong;
    for (const Change& ch : changesOf(failing)) {
      if (fault.at != 0 && ch.index < fault.at) continue;  // before the failure: as without one
      std::vector<std::string> modes = {"before", "after", "power"};
      if (ch.what == "write" && ch.bytes > 4096) modes.push_back("torn");
      for (const std::string& mode : modes) stopAndRestart(fault, ch.index, mode, c.repairKills, faults);
    }
  }
  EXPECT_EQ(faults, 0) << "stops that broke a promise, of " << plans.size() << " ways to fail";
}

INSTANTIATE_TEST_SUITE_P(
    Collections, CrashSafety,
    ::testing::Values(Case{"AppendToEmpty", 0, "append", "Pierwszy test u"},
                      Case{"AppendToOne", 1, "append", "Drugi test u", true},
                      Case{"AppendToSixty", 60, "append", "Nowy test u"}, Case{"DeleteTheOnlyTest", 1, "delete", "1"},
                      Case{"DeleteTheFirstOfFive", 5, "delete", "1", true},
                      Case{"DeleteTheLastOfFive", 5, "delete", "5"}, Case{"DeleteFromSixty", 60, "delete", "30"},
                      // A file system without unnamed files: the new files by
                      // their names, made only once the log is on the disk.
                      Case{"AppendToOneOnNamedFiles", 1, "append", "Drugi test u", false, "unnamed=no"},
                      Case{"DeleteTheFirstOfFiveOnNamedFiles", 5, "delete", "1", true, "unnamed=no"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace lk
