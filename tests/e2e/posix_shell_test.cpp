// The command interpreter of a POSIX host: which program runs, how a failure to start it shows,
// and what it leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/Control.h"
#include "platform/DosError.h"
#include "platform/backends/PosixShell.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

class EnvVar {
 public:
  explicit EnvVar(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) saved_ = v;
  }
  ~EnvVar() {
    if (saved_)
      ::setenv(name_, saved_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  void set(const std::string& value) const { ::setenv(name_, value.c_str(), 1); }
  void unset() const { ::unsetenv(name_); }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

class PosixShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lk-shell-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    cwd_ = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(cwd_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // An interpreter that leaves its name and its arguments in a file.
  std::string interpreter(const std::string& name) {
    std::string path = dir_ + "/" + name;
    std::ofstream out(path);
    out << "#!/bin/sh\necho \"" << name << " $*\" >> '" << dir_ << "/ran'\n";
    out.close();
    ::chmod(path.c_str(), 0755);
    return path;
  }
  std::string ran() const {
    std::ifstream in(dir_ + "/ran");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir_;
  fs::path cwd_;
  EnvVar comspec_{"COMSPEC"};
  EnvVar shell_{"SHELL"};
};

TEST_F(PosixShellTest, RunsTheInterpreterComspecNamesWhenItCanRun) {
  comspec_.set(interpreter("comspec"));
  shell_.set(interpreter("shell"));
  PosixShell().interactive();
  EXPECT_EQ(ran(), "comspec \n");
}

TEST_F(PosixShellTest, PassesOverAComspecThatIsNoProgramHere) {
  shell_.set(interpreter("shell"));
  std::string not_executable = dir_ + "/plain";
  std::ofstream(not_executable) << "#!/bin/sh\n";
  for (const std::string& value : {std::string("C:\\COMMAND.COM"), not_executable, dir_, std::string()}) {
    comspec_.set(value);
    EXPECT_EQ(PosixShell::interpreter(), dir_ + "/shell") << "COMSPEC=" << value;
  }
  comspec_.unset();
  PosixShell().interactive();
  EXPECT_EQ(ran(), "shell \n");
}

// In a shared class folder, anyone who can write there would choose what the next pupil runs.
TEST_F(PosixShellTest, PassesOverARelativeName) {
  interpreter("relsh");
  fs::current_path(dir_);
  for (const char* relative : {"relsh", "./relsh"}) {
    comspec_.set(relative);
    shell_.set(relative);
    EXPECT_EQ(PosixShell::interpreter(), "/bin/sh") << relative;
    comspec_.unset();
    EXPECT_EQ(PosixShell::interpreter(), "/bin/sh") << "SHELL=" << relative;
  }
  comspec_.set("relsh");
  PosixShell().command("true");
  EXPECT_EQ(ran(), "");
}

TEST_F(PosixShellTest, AStoppedInterpreterGoesOn) {
  comspec_.unset();
  shell_.unset();
  PosixShell().command("kill -STOP $$; echo went on > '" + dir_ + "/out'");
  std::ifstream in(dir_ + "/out");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "went on");
}

// SIGHUP or SIGTERM for the program while the interpreter runs: the interpreter is hung up (killed
// when it ignores that), then the program ends as the signal says.
struct HangUp {
  const char* name;
  int signal;
  const char* script;  // ends by signalling the program, then waits
};

void PrintTo(const HangUp& h, std::ostream* os) { *os << h.name; }

class PosixShellHangUp : public PosixShellTest, public ::testing::WithParamInterface<HangUp> {};

TEST_P(PosixShellHangUp, EndsTheInterpreterThenTheProgram) {
  comspec_.unset();
  shell_.unset();
  const HangUp& c = GetParam();
  std::string pidFile = dir_ + "/pid";
  try {
    PosixShell().command("echo $$ > '" + pidFile + "'; " + c.script);
    FAIL() << "the program went on";
  } catch (const EndProgram& end) {
    EXPECT_EQ(end.exitCode, 128 + c.signal);
  }
  std::ifstream in(pidFile);
  int pid = 0;
  in >> pid;
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid))) << "the interpreter is left behind";
  struct sigaction now {};
  ::sigaction(c.signal, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL) << "the program's own handling is back";
}

INSTANTIATE_TEST_SUITE_P(Signals, PosixShellHangUp,
                         ::testing::Values(HangUp{"Sighup", SIGHUP, "kill -HUP $PPID; exec sleep 30"},
                                           HangUp{"Sigterm", SIGTERM, "kill -TERM $PPID; exec sleep 30"},
                                           HangUp{"SighupIgnored", SIGHUP,
                                                  "trap '' HUP; kill -HUP $PPID; exec sleep 30"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PosixShellTest, FallsBackToBinSh) {
  comspec_.unset();
  shell_.set("/no/such/shell");
  EXPECT_EQ(PosixShell::interpreter(), "/bin/sh");
  shell_.unset();
  EXPECT_EQ(PosixShell::interpreter(), "/bin/sh");
  PosixShell().command("echo fallback > '" + dir_ + "/out'");
  std::ifstream in(dir_ + "/out");
  std::string word;
  in >> word;
  EXPECT_EQ(word, "fallback");
}

TEST_F(PosixShellTest, CommandGoesToTheInterpreterAfterDashC) {
  comspec_.set(interpreter("comspec"));
  PosixShell().command("dir /w");
  EXPECT_EQ(ran(), "comspec -c dir /w\n");
}

TEST_F(PosixShellTest, AnInterpreterThatCannotStartIsError7) {
  // Executable by its mode, but no program the host can start.
  std::string broken = dir_ + "/broken";
  std::ofstream(broken) << "\x7f"
                           "ELF not really\n";
  ::chmod(broken.c_str(), 0755);
  comspec_.set(broken);
  try {
    PosixShell().interactive();
    FAIL() << "no error";
  } catch (const DosError& e) {
    EXPECT_EQ(e.number, dos::kOutOfMemory);
  }
}

TEST_F(PosixShellTest, TheStatusOfTheLastCommandIsNoFailure) {
  comspec_.unset();
  shell_.unset();
  // An interactive session ends with the status of its last command, "not found" (127) included.
  EXPECT_NO_THROW(PosixShell().command("exit 127"));
  EXPECT_NO_THROW(PosixShell().command("exit 1"));
}

TEST_F(PosixShellTest, CtrlCInTheInterpreterDoesNotEndTheProgram) {
  comspec_.unset();
  shell_.unset();
  struct sigaction before {};
  ::sigaction(SIGINT, nullptr, &before);
  PosixShell().command("kill -INT $PPID; kill -QUIT $PPID; exit 0");
  struct sigaction after {};
  ::sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler) << "the program's own handling is back";
}

TEST_F(PosixShellTest, ChangeToRootMakesTheRootCurrent) {
  fs::current_path(dir_);
  PosixShell().changeToRoot();
  EXPECT_EQ(fs::current_path(), fs::path("/"));
}

}  // namespace
}  // namespace lk
