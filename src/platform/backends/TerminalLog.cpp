#include "platform/backends/TerminalLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace lk {
namespace {

int g_saved_stderr = -1;  // the terminal's fd 2, while fd 2 points to the log
int g_stderr_log = -1;

// The folder of the log, opened: ours alone (owned by us, mode 0700), never reached through a link
// of its last level. -1 when there is none.
int openLogFolder() {
  std::string base;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    // A new user's home has no ~/.local yet, and screens tell the user to look in this log.
    base = std::string(home) + "/.local";
    ::mkdir(base.c_str(), 0700);
    base += "/state";
  } else {
    return -1;
  }
  // Only the levels below the user's own folders are ours to create; a missing one fails the open.
  ::mkdir(base.c_str(), 0700);
  std::string dir = base + "/leksotron";
  ::mkdir(dir.c_str(), 0700);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The log of this run, emptied. A link or a second name planted in its place is not followed: the
// file it leads to is left as it is, and the log starts anew.
int openLog() {
  int dir = openLogFolder();
  if (dir < 0) return -1;
  constexpr const char* kName = "stderr.log";
  int fd = ::openat(dir, kName, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0600);
  struct stat st {};
  bool ours = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
  if (!ours) {
    if (fd >= 0) ::close(fd);
    struct stat link {};
    if (::fstatat(dir, kName, &link, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(link.st_mode)) ::unlinkat(dir, kName, 0);
    fd = ::openat(dir, kName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  } else if (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, 0) != 0) {
    ::close(fd);
    fd = -1;
  }
  ::close(dir);
  return fd;
}

}  // namespace

void routeStderrAway() {
  if (!::isatty(STDERR_FILENO)) return;
  int log = openLog();
  if (log < 0) log = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (log < 0) return;
  g_saved_stderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (g_saved_stderr < 0) {
    ::close(log);
    return;
  }
  g_stderr_log = log;
  ::dup2(g_stderr_log, STDERR_FILENO);
}

void stderrToTerminal() {
  if (g_saved_stderr >= 0) ::dup2(g_saved_stderr, STDERR_FILENO);
}

void stderrToLog() {
  if (g_stderr_log >= 0) ::dup2(g_stderr_log, STDERR_FILENO);
}

void releaseStderr() {
  stderrToTerminal();
  if (g_saved_stderr >= 0) ::close(g_saved_stderr);
  if (g_stderr_log >= 0) ::close(g_stderr_log);
  g_saved_stderr = -1;
  g_stderr_log = -1;
}

int terminalStderr() { return g_saved_stderr; }

}  // namespace lk
