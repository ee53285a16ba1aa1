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
// ncurses takes SIGWINCH at start-up, and SIGTSTP is ours from before it starts; both are given back
// to what they were before.
constexpr int kCursesSignals[] = {SIGWINCH, SIGTSTP};

volatile std::sig_atomic_t g_end_signal = 0;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_continued = 0;
int g_wake_read = -1;  // the self-pipe: a handler writes a byte, the key wait sees it
int g_wake_write = -1;
char g_restore[1024];  // what puts the terminal back: normal screen, attributes, cursor, keypad
std::size_t g_restore_len = 0;
termios g_tty_modes{};
bool g_have_tty_modes = false;
char g_take_back[256];  // what takes the terminal back after a stop: the alternate screen, the keypad
std::size_t g_take_back_len = 0;
termios g_program_modes{};  // the terminal's modes as the program set them
bool g_have_program_modes = false;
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

// Stopped from outside (`kill -TSTP`; the keyboard's Ctrl-Z is a key here): the terminal goes back
// to the shell as at the end, the process stops as the signal would have stopped it, and once
// continued it takes the terminal back; the next wait draws the whole screen again.
void onStop(int) {
  int saved_errno = errno;
  const bool ours = g_restore_len > 0;
  if (ours) {
    writeAll(STDOUT_FILENO, g_restore, g_restore_len);
    if (g_have_tty_modes) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_tty_modes);
  }
  struct sigaction stop {
  }, mine{};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, &mine);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  ::kill(::getpid(), SIGTSTP);
  // Continued (or never stopped: the kernel does not stop a process group that no shell watches).
  ::sigprocmask(SIG_BLOCK, &tstp, nullptr);
  ::sigaction(SIGTSTP, &mine, nullptr);
  if (ours) {
    if (g_have_program_modes) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_program_modes);
    writeAll(STDOUT_FILENO, g_take_back, g_take_back_len);
    g_continued = 1;
    wake();
  }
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
  // Ours before ncurses starts, which then leaves SIGTSTP alone (it would otherwise hold it off
  // around every update, two system calls each time). One the program was started with ignored
  // stays ignored.
  if (g_before[SIGTSTP].sa_handler == SIG_DFL) install(SIGTSTP, onStop, SA_RESTART);
  return true;
}

void closeSignalPipe() {
  giveBack(SIGTSTP);
  if (g_wake_read >= 0) ::close(g_wake_read);
  if (g_wake_write >= 0) ::close(g_wake_write);
  g_wake_read = g_wake_write = -1;
}

int signalPipe() { return g_wake_read; }

void takeSignals(std::string_view restore, std::string_view takeBack) {
  g_take_back_len = std::min(takeBack.size(), sizeof g_take_back);
  std::memcpy(g_take_back, takeBack.data(), g_take_back_len);
  g_have_program_modes = ::tcgetattr(STDIN_FILENO, &g_program_modes) == 0;
  g_continued = 0;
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

bool takeContinued() {
  if (g_continued == 0) return false;
  g_continued = 0;
  drainWakePipe();
  return true;
}

}  // namespace lk
