#include "platform/backends/TerminalSignals.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/backends/TerminalLog.h"

namespace lk {
namespace {

// ---- What the signal handlers need. A handler may touch nothing else, so this is all plain data,
// set up before the handlers are installed and torn down after they are removed.

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
// Faults of the program itself: caught whatever was set before.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Signals from outside whose default is to end the process (SIGXFSZ comes from a save under
// `ulimit -f`): caught unless the process was started with them ignored, which is then kept.
constexpr int kDeadlySignals[] = {
    SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// ncurses takes these at start-up; they are given back to what they were before it.
constexpr int kCursesSignals[] = {SIGWINCH, SIGTSTP};

volatile std::sig_atomic_t g_end_signal = 0;
volatile std::sig_atomic_t g_resized = 0;
int g_wake_read = -1;  // the self-pipe: a handler writes a byte, the key wait sees it
int g_wake_write = -1;
char g_restore[1024];  // what puts the terminal back: normal screen, attributes, cursor, keypad
std::size_t g_restore_len = 0;
termios g_tty_modes{};
bool g_have_tty_modes = false;
struct sigaction g_before[NSIG];  // the actions before we took the signals
bool g_taken[NSIG];               // the signals whose action is ours now

void wake() {
  if (g_wake_write >= 0) {
    char b = 1;
    [[maybe_unused]] ssize_t ignored = ::write(g_wake_write, &b, 1);
  }
}

void onEndSignal(int sig) {
  int saved_errno = errno;
  if (g_end_signal != 0) {
    // Asked again before the program came to its next wait: it is stuck, so end it here.
    restoreTerminalNow();
    ::_exit(128 + sig);
  }
  g_end_signal = sig;
  wake();
  errno = saved_errno;
}

void onCrash(int sig) {
  restoreTerminalNow();
  // Die the way the process would have died without us (or let a sanitizer report it).
  struct sigaction previous = g_before[sig];
  if (previous.sa_handler == SIG_IGN) previous.sa_handler = SIG_DFL;
  ::sigaction(sig, &previous, nullptr);
  ::raise(sig);
}

// The new size is read at the next wait (ncurses' own handler is not used: its size comes only with
// a key read, and keys are not read while the keyboard buffer is full).
void onResizeSignal(int) {
  int saved_errno = errno;
  g_resized = 1;
  wake();
  errno = saved_errno;
}

void install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  ::sigaction(sig, &sa, nullptr);
  g_taken[sig] = true;
}

void giveBack(int sig) {
  if (!g_taken[sig]) return;
  ::sigaction(sig, &g_before[sig], nullptr);
  g_taken[sig] = false;
}

}  // namespace

void writeAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void restoreTerminalNow() {
  writeAll(STDOUT_FILENO, g_restore, g_restore_len);
  if (g_have_tty_modes) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_tty_modes);
  if (int fd = terminalStderr(); fd >= 0) ::dup2(fd, STDERR_FILENO);
}

void drainWakePipe() {
  char buf[64];
  while (::read(g_wake_read, buf, sizeof buf) > 0) {
  }
}

bool openSignalPipe() {
  g_have_tty_modes = ::tcgetattr(STDIN_FILENO, &g_tty_modes) == 0;
  int wake_pipe[2];
  if (::pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  g_wake_read = wake_pipe[0];
  g_wake_write = wake_pipe[1];
  for (int sig : kEndSignals) ::sigaction(sig, nullptr, &g_before[sig]);
  for (int sig : kCrashSignals) ::sigaction(sig, nullptr, &g_before[sig]);
  for (int sig : kDeadlySignals) ::sigaction(sig, nullptr, &g_before[sig]);
  for (int sig : kCursesSignals) ::sigaction(sig, nullptr, &g_before[sig]);
  return true;
}

void closeSignalPipe() {
  if (g_wake_read >= 0) ::close(g_wake_read);
  if (g_wake_write >= 0) ::close(g_wake_write);
  g_wake_read = g_wake_write = -1;
}

int signalPipe() { return g_wake_read; }

void takeSignals(std::string_view restore) {
  g_restore_len = std::min(restore.size(), sizeof g_restore);
  std::memcpy(g_restore, restore.data(), g_restore_len);
  g_end_signal = 0;
  g_resized = 0;
  for (int sig : kEndSignals) install(sig, onEndSignal, 0);
  for (int sig : kCrashSignals) install(sig, onCrash, SA_NODEFER);
  for (int sig : kDeadlySignals)
    if (g_before[sig].sa_handler != SIG_IGN || (g_before[sig].sa_flags & SA_SIGINFO)) install(sig, onCrash, SA_NODEFER);
  install(SIGWINCH, onResizeSignal, SA_RESTART);
}

void giveBackEndingSignals() {
  for (int sig : kEndSignals) giveBack(sig);
  for (int sig : kCrashSignals) giveBack(sig);
  for (int sig : kDeadlySignals) giveBack(sig);
}

void giveBackCursesSignals() {
  for (int sig : kCursesSignals) {
    g_taken[sig] = true;
    giveBack(sig);
  }
  g_restore_len = 0;
}

int endSignal() { return g_end_signal; }

bool takeResize() {
  if (g_resized == 0) return false;
  g_resized = 0;
  drainWakePipe();
  return true;
}

void forgetResize() { g_resized = 0; }

}  // namespace lk
