#include "platform/backends/PosixShell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/DosError.h"

extern char** environ;

namespace lk {
namespace {

bool isExecutableFile(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && ::access(path, X_OK) == 0;
}

// SIGINT and SIGQUIT belong to the interpreter while it runs (a Ctrl-C there must not end us).
class SignalsToChild {
 public:
  SignalsToChild() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &int_);
    ::sigaction(SIGQUIT, &ignore, &quit_);
  }
  ~SignalsToChild() {
    ::sigaction(SIGINT, &int_, nullptr);
    ::sigaction(SIGQUIT, &quit_, nullptr);
  }
  SignalsToChild(const SignalsToChild&) = delete;
  SignalsToChild& operator=(const SignalsToChild&) = delete;

 private:
  struct sigaction int_ {};
  struct sigaction quit_ {};
};

// An interactive shell with job control gives the terminal to its own process group; should it not
// hand it back, our next read would stop the program.
void takeTerminalBack() {
  if (!::isatty(STDIN_FILENO)) return;
  pid_t ours = ::getpgrp();
  if (::tcgetpgrp(STDIN_FILENO) == ours) return;
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &block, &old);
  ::tcsetpgrp(STDIN_FILENO, ours);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

std::string PosixShell::interpreter() {
  if (const char* comspec = std::getenv("COMSPEC"); isExecutableFile(comspec)) return comspec;
  if (const char* shell = std::getenv("SHELL"); isExecutableFile(shell)) return shell;
  return "/bin/sh";
}

void PosixShell::run(const std::string& program, const char* const* args) {
  // The child reports a failed exec through this pipe; a successful exec closes it empty. (An exit
  // status of 127 would not tell: an interactive shell ends with the status of its last command.)
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) throw DosError(dos::kOutOfMemory);
  SignalsToChild signals;
  pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    throw DosError(dos::kOutOfMemory);
  }
  if (child == 0) {
    // Only async-signal-safe calls from here to exec: the parent may have other threads.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH})
      ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(program.c_str(), const_cast<char* const*>(args), environ);
    int err = errno;
    [[maybe_unused]] ssize_t ignored = ::write(report[1], &err, sizeof err);
    ::_exit(127);
  }
  ::close(report[1]);
  int exec_error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  takeTerminalBack();
  if (got > 0) throw DosError(dos::kOutOfMemory);  // the interpreter could not be started
}

void PosixShell::interactive() {
  std::string program = interpreter();
  const char* args[] = {program.c_str(), nullptr};
  run(program, args);
}

void PosixShell::command(std::string_view command) {
  std::string program = interpreter();
  std::string text(command);
  const char* args[] = {program.c_str(), "-c", text.c_str(), nullptr};
  run(program, args);
}

void PosixShell::changeToRoot() {
  // "CD\" cannot fail on the root; should the host refuse, the directory simply stays.
  if (::chdir("/") != 0) return;
}

}  // namespace lk
