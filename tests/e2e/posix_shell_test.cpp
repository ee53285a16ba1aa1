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
