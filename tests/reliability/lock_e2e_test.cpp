// The real trainer in a pseudo-terminal where the collection's lock cannot be had: a file system
// without locks (every lock call failing with ENOLCK, injected by strace into the real binary) shows
// the access screen and the program goes on; and a trainer waiting for another's lock at start-up
// (outside any key wait) is ended by a second SIGTERM; and a file in the way of every save is named on
// the terminal when the trainer ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TrainerInTerminal.h"

namespace lk::reliability {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kCollection =
    "1,\"@\"\r\n1,\"Ula kupi\x92 g\xa2ry\"\r\n1,\"*\"\r\n"
    "2,\"@\"\r\n2,\"Chata nad rzek\x86\"\r\n2,\"*\"\r\n";
const std::string kCounter = "2\r\n";

class LockInTerminal : public TrainerInTerminal {
 protected:
  LockInTerminal() : TrainerInTerminal("/tmp/lk-lock-e2e-XXXXXX") {}
  void SetUp() override {
    TrainerInTerminal::SetUp();
    if (HasFatalFailure()) return;
    write("TEST.TXT", kCollection);
    write("RAPORT", kCounter);
    write("ZASADY.TXT", "Zasada.\r\n*\r\n");
  }
  void keys(const std::vector<std::string_view>& ks) {
    for (std::string_view k : ks) {
      vt_->sendKeys(k);
      vt_->waitQuiet(150ms);
    }
  }
  bool inMainMenu() const { return mainMenuFrameShown() && vt_->text(13, 27, 33) != "Wyjście"; }
  void saveUnderStrace(const std::vector<std::string>& options);
};

// The trainer under strace, taken to the editor and on to save a new test; `strace` options before
// the program's name.
void LockInTerminal::saveUnderStrace(const std::vector<std::string>& options) {
  e2e::Launch l;
  l.program = "/usr/bin/strace";
  l.args = options;
  l.args.push_back(LK_BINARY_DIR "/leksotron");
  l.env = {{"SHELL", "/bin/sh"}, {"HOME", dir_}};
  launch(l);
  passTitle([&] { return inMainMenu(); }, {.timeout = kWait, .quiet = kQuiet});
  ASSERT_TRUE(inMainMenu()) << vt_->screenText();
  keys({"\x1b[F", "\r", "d"});
  vt_->sendKeys("Nowy test u");
  vt_->waitQuiet(kQuiet);
  keys({"\x1b", "T"});
}

TEST_F(LockInTerminal, WithoutLocksASaveShowsTheAccessScreenAndTheProgramGoesOn) {
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  // The terminal's own fcntl calls must work: a first run counts those that come before the lock,
  // and the second makes every fcntl call from the lock on fail.
  const std::string trace = path("fcntl.trace").string();
  saveUnderStrace({"-qq", "-o", trace, "-e", "trace=fcntl", "-e", "signal=none"});
  ASSERT_TRUE(vt_->waitFor([&] { return inMainMenu(); }, kWait)) << vt_->screenText();
  vt_.reset();
  int before = 0;
  {
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line) && line.find("F_OFD_SETLK") == std::string::npos;)
      before += line.find("fcntl(") != std::string::npos ? 1 : 0;
  }
  ASSERT_EQ(read("RAPORT"), "3\r\n") << "the counting run saved no test";
  write("TEST.TXT", kCollection);
  write("RAPORT", kCounter);
  saveUnderStrace({"-qq", "-o", "/dev/null", "-e", "trace=fcntl", "-e",
                   "inject=fcntl:error=ENOLCK:when=" + std::to_string(before + 1) + "+", "-e", "signal=none"});
  ASSERT_TRUE(vt_->waitFor([&] { return vt_->text(13, 30, 52) == "Zbiory są zabezpieczone"; }, kWait))
      << vt_->screenText();
  keys({"x"});
  EXPECT_TRUE(vt_->waitFor([&] { return inMainMenu(); }, kWait)) << vt_->screenText();
  EXPECT_FALSE(vt_->exited());
  EXPECT_EQ(read("TEST.TXT"), kCollection);
  EXPECT_EQ(read("RAPORT"), kCounter);
  // The error log is written by the trainer as it goes; on a busy machine it may trail the screen.
  std::string log;
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  do {
    log = read("leksotron/stderr.log");
    if (log.find("No locks available") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  EXPECT_NE(log.find("cannot be locked"), std::string::npos) << log;
  EXPECT_NE(log.find("No locks available"), std::string::npos) << log;
}

// The line naming a file in the way of the saves reaches the normal terminal once the trainer has
// ended.
TEST_F(LockInTerminal, AFileInTheWayIsNamedOnTheTerminalAtTheEnd) {
  write(".leksotron-save", "not a save log\n");
  startTrainer({{"SHELL", "/bin/sh"}, {"HOME", dir_}});
  passTitle([&] { return inMainMenu(); }, {.timeout = kWait, .quiet = kQuiet});
  keys({"\x1b", "W"});
  ASSERT_TRUE(vt_->waitExit(kWait));
  EXPECT_NE(vt_->screenText().find("blokuje zapis"), std::string::npos) << vt_->screenText();
  EXPECT_NE(vt_->screenText().find(".leksotron-save"), std::string::npos) << vt_->screenText();
}

// The start-up repair waits (up to ten seconds) for another trainer's save; a user who asks twice for
// the end meanwhile gets it at once, not when the wait is over.
TEST_F(LockInTerminal, ASecondSigtermEndsATrainerWaitingForTheLock) {
  write(".leksotron-save", "leksotron save 1\n");  // a save in progress, as another trainer's log shows it
  const int other = ::open(path("TEST.TXT").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &whole), 0);
  startTrainer({{"SHELL", "/bin/sh"}, {"HOME", dir_}});
  std::this_thread::sleep_for(1s);  // into the wait for the lock
  ASSERT_FALSE(vt_->exited()) << vt_->screenText();
  vt_->kill(SIGTERM);
  std::this_thread::sleep_for(200ms);
  vt_->kill(SIGTERM);
  // The wait has over eight seconds to go: ending within four is ending at once.
  EXPECT_TRUE(vt_->waitExit(4s)) << "still waiting for the lock";
  ::close(other);
  EXPECT_EQ(read("TEST.TXT"), kCollection);
}

}  // namespace
}  // namespace lk::reliability
