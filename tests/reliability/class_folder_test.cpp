// A class folder: several trainers on one collection at once, real processes each running the whole
// program (tests/reliability/crash_driver.cpp). Saves and deletions take turns under the system's lock
// of the collection, so that no test is lost or numbered twice; one that waits too long gives up with
// nothing changed; a trainer killed with the lock held lets the others go on; a start-up waits for a
// save in progress instead of repairing it; and a test being read is read as it was opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "collection/Collection.h"
#include "collection/Records.h"
#include "platform/Disk.h"
#include "platform/Numbers.h"
#include "platform/backends/PosixFileSystem.h"
#include "support/SaveLeftovers.h"

extern char** environ;

namespace lk {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kOldTests = 38;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::string oldCollection() {
  std::string bytes;
  for (int n = 1; n <= kOldTests; ++n) bytes += testBytes(n, {"Stary test " + std::to_string(n) + " u"});
  return bytes;
}

// A trainer started in the background; wait() gives its exit status (or 128 + the signal).
class Trainer {
 public:
  Trainer(const fs::path& dir, const std::string& op, const std::string& arg, const std::string& options = "") {
    std::vector<std::string> args = {LK_CRASH_DRIVER, dir.string(), op, arg};
    std::istringstream extra(options);
    for (std::string o; extra >> o;) args.push_back(o);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  int wait() {
    int status = 0;
    if (pid_ < 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  bool running() {
    int status = 0;
    return pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == 0;
  }
  ~Trainer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }

 private:
  pid_t pid_ = -1;
};

// The collection as the trainer reads it: every test's number and its lines.
struct StoredTest {
  long long number;
  std::vector<std::string> lines;
};

std::vector<StoredTest> testsIn(const fs::path& dir) {
  PosixFileSystem files(dir.string());
  Disk disk(files);
  std::vector<StoredTest> tests;
  for (const Record& r : readCollection(disk, "TEST.TXT", 1)) {
    if (r.text == "@")
      tests.push_back({recordNumber(r), {}});
    else if (r.text != "*" && !tests.empty())
      tests.back().lines.push_back(r.text);
  }
  return tests;
}

// Empty when the folder holds a whole collection numbered 1, 2, 3 ... with RAPORT counting it.
std::string checkCollection(const fs::path& dir) {
  const std::vector<StoredTest> tests = testsIn(dir);
  for (std::size_t i = 0; i < tests.size(); ++i)
    if (tests[i].number != static_cast<long long>(i + 1))
      return "test in place " + std::to_string(i + 1) + " numbered " + std::to_string(tests[i].number);
  if (read(dir / "RAPORT") != std::to_string(tests.size()) + "\r\n")
    return "RAPORT holds " + read(dir / "RAPORT") + " for " + std::to_string(tests.size()) + " tests";
  if (!test::saveLeftovers(dir).empty()) return "a file of a save is left: " + test::saveLeftovers(dir).front();
  return {};
}

int timesTyped(const std::vector<StoredTest>& tests, const std::string& text) {
  int n = 0;
  for (const StoredTest& t : tests)
    for (const std::string& l : t.lines) n += l == text ? 1 : 0;
  return n;
}

class ClassFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lk-class-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  void reset() {
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    write(dir_ / "TEST.TXT", oldCollection());
    write(dir_ / "RAPORT", std::to_string(kOldTests) + "\r\n");
    write(dir_ / "ZASADY.TXT", "Zasada.\r\n*\r\n");
  }
  // Takes the collection's lock as another trainer's save would, until release.
  class HeldLock {
   public:
    explicit HeldLock(const fs::path& file) : fd_(::open(file.c_str(), O_RDWR | O_CLOEXEC)) {
      struct flock whole {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &whole) == 0;
    }
    ~HeldLock() { release(); }
    bool held() const { return held_; }
    void release() {
      if (fd_ >= 0) ::close(fd_);
      fd_ = -1;
    }

   private:
    int fd_;
    bool held_ = false;
  };

  fs::path dir_;
};

TEST_F(ClassFolder, EightTrainersSavingAtOnceGiveEightTestsNumberedWithoutGapsOrRepeats) {
  constexpr int kTrainers = 8;
  for (int round = 0; round < 10; ++round) {
    reset();
    std::vector<std::unique_ptr<Trainer>> trainers;
    for (int i = 0; i < kTrainers; ++i)
      trainers.push_back(std::make_unique<Trainer>(dir_, "append", "Uczen " + std::to_string(i) + " u"));
    for (auto& t : trainers) ASSERT_EQ(t->wait(), 0) << "round " << round;
    ASSERT_EQ(checkCollection(dir_), "") << "round " << round;
    const std::vector<StoredTest> tests = testsIn(dir_);
    ASSERT_EQ(tests.size(), static_cast<std::size_t>(kOldTests + kTrainers)) << "round " << round;
    for (int i = 0; i < kTrainers; ++i)
      EXPECT_EQ(timesTyped(tests, "Uczen " + std::to_string(i) + " u"), 1) << "round " << round << ", trainer " << i;
  }
}

TEST_F(ClassFolder, ADeletionRacingSavesLosesNoNewTest) {
  for (int round = 0; round < 10; ++round) {
    reset();
    std::vector<std::unique_ptr<Trainer>> trainers;
    trainers.push_back(std::make_unique<Trainer>(dir_, "delete", "1"));
    for (int i = 0; i < 4; ++i)
      trainers.push_back(std::make_unique<Trainer>(dir_, "append", "Nowy " + std::to_string(i) + " u"));
    for (auto& t : trainers) ASSERT_EQ(t->wait(), 0) << "round " << round;
    ASSERT_EQ(checkCollection(dir_), "") << "round " << round;
    const std::vector<StoredTest> tests = testsIn(dir_);
    EXPECT_EQ(tests.size(), static_cast<std::size_t>(kOldTests - 1 + 4)) << "round " << round;
    EXPECT_EQ(timesTyped(tests, "Stary test 1 u"), 0) << "round " << round;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(timesTyped(tests, "Nowy " + std::to_string(i) + " u"), 1) << "round " << round;
  }
}

// A deletion makes its new collection while its confirmed answer stands, before it has the lock. A
// test another trainer saves in that time is in the collection the deletion stores, numbered on.
TEST_F(ClassFolder, ATestSavedWhileADeletionIsConfirmedIsKept) {
  reset();
  const std::string pause = (dir_ / "pause").string();
  Trainer deleting(dir_, "delete", "1", "pause=" + pause);
  for (int i = 0; i < 6000 && !fs::exists(pause + ".ready") && deleting.running(); ++i) ::usleep(5000);
  if (!fs::exists(pause + ".ready")) {
    ASSERT_EQ(deleting.wait(), 0);
    GTEST_SKIP() << "the folder's file system makes no unnamed files: the deletion made no draft";
  }
  Trainer saving(dir_, "append", "Dopisany w czasie pytania u");
  ASSERT_EQ(saving.wait(), 0);
  ASSERT_EQ(testsIn(dir_).size(), static_cast<std::size_t>(kOldTests + 1));
  write(pause + ".go", "");
  ASSERT_EQ(deleting.wait(), 0);
  fs::remove(pause + ".ready");
  fs::remove(pause + ".go");
  ASSERT_EQ(checkCollection(dir_), "");
  const std::vector<StoredTest> tests = testsIn(dir_);
  ASSERT_EQ(tests.size(), static_cast<std::size_t>(kOldTests));
  EXPECT_EQ(timesTyped(tests, "Stary test 1 u"), 0);
  EXPECT_EQ(timesTyped(tests, "Dopisany w czasie pytania u"), 1);
  EXPECT_EQ(tests.back().lines, std::vector<std::string>{"Dopisany w czasie pytania u"});
}

// A trainer killed in the middle of its save, the lock held: the system lets the lock go with the
// process, and the next save first undoes what the killed one left.
TEST_F(ClassFolder, ATrainerKilledWithTheLockHeldHoldsUpNobody) {
  reset();
  // Where the save adds its test to TEST.TXT: the change to die at.
  const std::string command = std::string(LK_CRASH_DRIVER) + " '" + dir_.string() + "' append 'Zabity u'";
  std::string listing;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) listing.append(buf, n);
    ::pclose(p);
  }
  int killAt = 0;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    int index = 0;
    char what[32] = {}, name[256] = {};
    if (std::sscanf(line.c_str(), "%d %31s %255s", &index, what, name) == 3 && std::string(what) == "write" &&
        std::string(name) == "TEST.TXT")
      killAt = index;
  }
  ASSERT_GT(killAt, 0) << listing;
  for (int round = 0; round < 5; ++round) {
    reset();
    Trainer killed(dir_, "append", "Zabity u", "kill=" + std::to_string(killAt) + " mode=after");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<std::unique_ptr<Trainer>> others;
    for (int i = 0; i < 3; ++i)
      others.push_back(std::make_unique<Trainer>(dir_, "append", "Inny " + std::to_string(i) + " u"));
    EXPECT_EQ(killed.wait(), 128 + SIGKILL);
    for (auto& t : others) ASSERT_EQ(t->wait(), 0);
    ASSERT_EQ(checkCollection(dir_), "") << "round " << round;
    const std::vector<StoredTest> tests = testsIn(dir_);
    EXPECT_EQ(tests.size(), static_cast<std::size_t>(kOldTests + 3));
    EXPECT_EQ(timesTyped(tests, "Zabity u"), 0) << "the killed save is undone, never half there";
  }
}

// A save that cannot have the collection in ten seconds gives up like any file error: the access
// screen, and nothing changed.
TEST_F(ClassFolder, ASaveThatWaitsTooLongChangesNothing) {
  reset();
  HeldLock other(dir_ / "TEST.TXT");
  ASSERT_TRUE(other.held());
  const auto start = Clock::now();
  Trainer waiting(dir_, "append", "Czeka u");
  EXPECT_EQ(waiting.wait(), 0);
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::seconds(10));
  EXPECT_LT(waited, std::chrono::seconds(30));
  EXPECT_EQ(read(dir_ / "TEST.TXT"), oldCollection());
  EXPECT_EQ(read(dir_ / "RAPORT"), std::to_string(kOldTests) + "\r\n");
  EXPECT_TRUE(test::saveLeftovers(dir_).empty());
}

// A save log beside the collection while another trainer holds the lock is that trainer's save in
// progress, not something to repair: the start-up waits for it.
TEST_F(ClassFolder, TheStartUpRepairWaitsForASaveInProgress) {
  reset();
  // The files a save leaves half-way: a save of its own, stopped before it ended.
  const std::string stopped =
      std::string(LK_CRASH_DRIVER) + " '" + dir_.string() + "' append 'W toku u' kill=12 mode=after >/dev/null 2>&1";
  ASSERT_NE(std::system(stopped.c_str()), 0);
  ASSERT_FALSE(test::saveLeftovers(dir_).empty());
  const auto half = test::saveLeftovers(dir_);
  HeldLock other(dir_ / "TEST.TXT");
  ASSERT_TRUE(other.held());
  Trainer starting(dir_, "start", "-");
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_TRUE(starting.running()) << "the start-up went on without the lock";
  EXPECT_EQ(test::saveLeftovers(dir_), half) << "the start-up touched a save in progress";
  other.release();
  EXPECT_EQ(starting.wait(), 0);
  EXPECT_EQ(checkCollection(dir_), "");
  EXPECT_EQ(read(dir_ / "TEST.TXT"), oldCollection());
}

// Reading takes no lock and never waits: a test opened for reading is read as it was when it was
// opened, however the collection is rebuilt meanwhile.
TEST_F(ClassFolder, ATestBeingReadIsReadAsItWasOpened) {
  reset();
  PosixFileSystem files(dir_.string());
  Disk pupil(files);
  pupil.openFile("TEST.TXT", 'I', 9);
  long long last = 0;
  while (last != 20) last = roundHalfEven(readRecord(pupil, 9).number);  // the start marker of test 20
  {
    PosixFileSystem teachersFiles(dir_.string());
    Disk teacher(teachersFiles);
    removeTest(teacher, 1);
  }
  const Record line = readRecord(pupil, 9);
  EXPECT_EQ(recordNumber(line), 20);
  EXPECT_EQ(line.text, "Stary test 20 u");
  EXPECT_EQ(readRecord(pupil, 9).text, "*");
  pupil.closeAll();
  EXPECT_EQ(testsIn(dir_).size(), static_cast<std::size_t>(kOldTests - 1));
}

}  // namespace
}  // namespace lk
