#include "platform/backends/CursesTerminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define LK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LK_ASAN 1
#endif
#endif
#ifdef LK_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

#include "platform/Control.h"
#include "platform/Text.h"
#include "platform/backends/RealClock.h"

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

bool g_instance = false;
volatile std::sig_atomic_t g_end_signal = 0;
volatile std::sig_atomic_t g_resized = 0;
int g_wake_read = -1;  // the self-pipe: a handler writes a byte, the key wait sees it
int g_wake_write = -1;
int g_saved_stderr = -1;  // the terminal's fd 2, while fd 2 points to the log
int g_stderr_log = -1;
char g_restore[1024];  // what puts the terminal back: normal screen, attributes, cursor, keypad
std::size_t g_restore_len = 0;
termios g_tty_modes{};
bool g_have_tty_modes = false;
struct sigaction g_before[NSIG];  // the actions before we took the signals
bool g_taken[NSIG];               // the signals whose action is ours now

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

void wake() {
  if (g_wake_write >= 0) {
    char b = 1;
    [[maybe_unused]] ssize_t ignored = ::write(g_wake_write, &b, 1);
  }
}

// Async-signal-safe: only write, tcsetattr and dup2.
void restoreTerminalNow() {
  writeAll(STDOUT_FILENO, g_restore, g_restore_len);
  if (g_have_tty_modes) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_tty_modes);
  if (g_saved_stderr >= 0) ::dup2(g_saved_stderr, STDERR_FILENO);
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

void drainWakePipe() {
  char buf[64];
  while (::read(g_wake_read, buf, sizeof buf) > 0) {
  }
}

// ---- Terminal capabilities.

std::string capability(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  // Padding ("$<5>") means nothing to a terminal emulator and must not be sent as text.
  std::string out;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

// Keys that terminals send in forms their terminfo entry does not list: the Linux console's F1..F5,
// the other Home/End forms (tmux sends ESC [1~ and ESC [4~), cursor keys in either cursor mode, and
// the keypad's ENTER in application mode.
void defineExtraKeys() {
  struct Extra {
    const char* sequence;
    int key;
  };
  static const Extra kExtras[] = {
      {"\033[[A", KEY_F(1)},   {"\033[[B", KEY_F(2)},  {"\033[[C", KEY_F(3)},   {"\033[[D", KEY_F(4)},
      {"\033[[E", KEY_F(5)},   {"\033OP", KEY_F(1)},   {"\033OQ", KEY_F(2)},    {"\033OR", KEY_F(3)},
      {"\033OS", KEY_F(4)},    {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)},  {"\033[13~", KEY_F(3)},
      {"\033[14~", KEY_F(4)},  {"\033[15~", KEY_F(5)}, {"\033[17~", KEY_F(6)},  {"\033[18~", KEY_F(7)},
      {"\033[19~", KEY_F(8)},  {"\033[20~", KEY_F(9)}, {"\033[21~", KEY_F(10)}, {"\033[23~", KEY_F(11)},
      {"\033[24~", KEY_F(12)}, {"\033[1~", KEY_HOME},  {"\033[7~", KEY_HOME},   {"\033[H", KEY_HOME},
      {"\033OH", KEY_HOME},    {"\033[4~", KEY_END},   {"\033[8~", KEY_END},    {"\033[F", KEY_END},
      {"\033OF", KEY_END},     {"\033[A", KEY_UP},     {"\033[B", KEY_DOWN},    {"\033[C", KEY_RIGHT},
      {"\033[D", KEY_LEFT},    {"\033OA", KEY_UP},     {"\033OB", KEY_DOWN},    {"\033OC", KEY_RIGHT},
      {"\033OD", KEY_LEFT},    {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},  {"\033[2~", KEY_IC},
      {"\033[3~", KEY_DC},     {"\033OM", KEY_ENTER},  {"\033[E", KEY_B2},      {"\033OE", KEY_B2},
  };
  for (const Extra& e : kExtras)
    if (key_defined(e.sequence) == 0) define_key(e.sequence, e.key);
}

// ---- Keys.

std::optional<Key> keyFromCharacter(wint_t c) {
  switch (c) {
    case 0: return std::nullopt;
    case 10:
    case 13: return keys::Enter;
    case 8:
    case 127: return keys::Backspace;
    default: break;
  }
  // ESC, TAB and the control letters come as the PC gives them.
  if (c < 32) return Key::ch(static_cast<int>(c));
  auto code = cp::codeOf(static_cast<char32_t>(c));
  if (!code) return keys::Unshowable;  // the keyboard gives it only to a screen that refuses it aloud
  return Key::ch(*code);
}

std::optional<Key> keyFromCode(int k) {
  if (k >= KEY_F(1) && k <= KEY_F(10)) return Key::ext(59 + (k - KEY_F(1)));
  switch (k) {
    case KEY_F(11): return Key::ext(133);
    case KEY_F(12): return Key::ext(134);
    case KEY_UP: return keys::Up;
    case KEY_DOWN: return keys::Down;
    case KEY_LEFT: return keys::Left;
    case KEY_RIGHT: return keys::Right;
    case KEY_HOME:
    case KEY_A1: return keys::Home;
    case KEY_END:
    case KEY_C1: return keys::End;
    case KEY_PPAGE:
    case KEY_A3: return keys::PgUp;
    case KEY_NPAGE:
    case KEY_C3: return keys::PgDn;
    case KEY_B2: return Key::ext(76);
    case KEY_IC: return Key::ext(82);
    case KEY_DC: return Key::ext(83);
    case KEY_BTAB: return Key::ext(15);
    case KEY_ENTER: return keys::Enter;
    case KEY_BACKSPACE: return keys::Backspace;
    default: return std::nullopt;
  }
}

// The PC's scan code of Alt with a letter (either case) or a digit; 0 for other characters.
int altScanCode(wint_t c) {
  static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr int kFirst[] = {16, 30, 44};
  if (c >= '1' && c <= '9') return 120 + static_cast<int>(c - '1');
  if (c == '0') return 129;
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  if (c < 'a' || c > 'z') return 0;
  for (std::size_t row = 0; row < 3; ++row)
    if (auto at = kRows[row].find(static_cast<char>(c)); at != std::string_view::npos)
      return kFirst[row] + static_cast<int>(at);
  return 0;
}

constexpr wint_t kEsc = 27;
constexpr wint_t kCtrlC = 3;
constexpr wint_t kCtrlL = 12;

// ---- Colours and cursor.

// CGA numbers blue 1 and red 4; curses numbers red 1 and blue 4.
constexpr int swapRedBlue(int c) { return (c & 2) | ((c & 1) << 2) | ((c & 4) >> 2); }

void setBit(std::uint8_t* bits, int n) { bits[n / 8] = static_cast<std::uint8_t>(bits[n / 8] | (1u << (n % 8))); }
bool bit(const std::uint8_t* bits, int n) { return ((bits[n / 8] >> (n % 8)) & 1) != 0; }

// The folder of the log, opened: ours alone (owned by us, mode 0700), never reached through a link
// of its last level. -1 when there is none.
int openLogFolder() {
  std::string base;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.local/state";
  } else {
    return -1;
  }
  // Only the last two levels are ours to create; a missing base simply fails the open below.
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

// fd 2 is the terminal: what libraries print there would land on the screen.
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

bool namesUtf8(std::string_view codeset) {
  std::string plain;
  for (char c : codeset)
    if (c != '-' && c != '_') plain += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return plain == "utf8";
}

// The locale that decides the character set, as the environment names it.
std::string localeName() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* v = std::getenv(var); v != nullptr && v[0] != '\0') return v;
  return "C";
}

// The character set a locale name gives ("pl_PL.ISO-8859-2@euro": ISO-8859-2); empty when none.
std::string codesetInName(const std::string& name) {
  auto dot = name.find('.');
  if (dot == std::string::npos) return {};
  return name.substr(dot + 1, name.find('@', dot) - (dot + 1));
}

// The screen needs the box-drawing and Polish glyphs, sent in UTF-8. The C and POSIX locales (or
// one this system does not have) say nothing of the terminal: UTF-8 is used. A locale of an 8-bit
// character set means a terminal that would read some UTF-8 bytes as control codes (0x9B as CSI):
// the program does not start there.
void useUtf8Locale() {
  const std::string name = localeName();
  std::string codeset;
  if (std::setlocale(LC_ALL, "") != nullptr) {
    const char* ctype = std::setlocale(LC_CTYPE, nullptr);
    std::string_view effective = ctype != nullptr ? ctype : "C";
    if (effective != "C" && effective != "POSIX") codeset = nl_langinfo(CODESET);
  } else {
    codeset = codesetInName(name);
  }
  if (codeset.empty() || namesUtf8(codeset)) {
    if (!namesUtf8(nl_langinfo(CODESET))) std::setlocale(LC_CTYPE, "C.UTF-8");
    return;
  }
  std::setlocale(LC_ALL, "C");
  throw TerminalUnavailable("the locale " + name + " has the 8-bit character set " + codeset +
                            ", but the screens need a UTF-8 terminal: set the terminal to UTF-8 and start "
                            "with a UTF-8 locale, such as LANG=pl_PL.UTF-8");
}

// A PC cursor of scan lines start..stop is a block when it covers most of its cell, else an
// underline. The default cursor (6..7) marks an 8-line cell; taller ranges come from taller cells.
// A start below the stop wraps round the cell, as on the PC.
bool coversMostOfCell(int start, int stop) {
  int height = std::max(8, std::max(start, stop) + 1);
  int covered = start <= stop ? stop - start + 1 : (height - start) + (stop + 1);
  return covered * 2 > height;
}

// Polish plural of a count: 1 kolumna, 2 kolumny, 5 kolumn, 22 kolumny, 12 kolumn.
std::string counted(int n, const char* one, const char* few, const char* many) {
  const int units = n % 10;
  const int tens = n % 100;
  const char* word = n == 1 ? one : (units >= 2 && units <= 4 && (tens < 12 || tens > 14)) ? few : many;
  return std::to_string(n) + " " + word;
}

std::size_t glyphsIn(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// Byte offset of glyph `n` of a UTF-8 text (its size when it has fewer).
std::size_t glyphOffset(std::string_view utf8, std::size_t n) {
  std::size_t at = 0;
  for (; at < utf8.size(); ++at)
    if ((static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80 && n-- == 0) break;
  return at;
}

// The paragraphs laid out in lines of at most `width` glyphs, broken between words; a word that is
// longer than a line is cut. `cut` tells whether one had to be.
std::vector<std::string> wrap(const std::vector<std::string>& paragraphs, std::size_t width, bool& cut) {
  std::vector<std::string> lines;
  cut = false;
  for (const std::string& paragraph : paragraphs) {
    std::string line;
    std::size_t start = 0;
    while (start < paragraph.size()) {
      std::size_t end = paragraph.find(' ', start);
      if (end == std::string::npos) end = paragraph.size();
      std::string word = paragraph.substr(start, end - start);
      start = end + 1;
      if (!line.empty() && glyphsIn(line) + 1 + glyphsIn(word) <= width) {
        line += " " + word;
        continue;
      }
      if (!line.empty()) lines.push_back(line);
      while (glyphsIn(word) > width) {
        cut = true;
        std::size_t at = glyphOffset(word, width);
        lines.push_back(word.substr(0, at));
        word.erase(0, at);
      }
      line = word;
    }
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// What the window too small for the screen shows: what is needed, what the window has, and how to
// leave, fitted to the window.
std::vector<std::string> noticeLines(int cols, int rows) {
  const auto width = static_cast<std::size_t>(std::max(cols, 1));
  const auto height = static_cast<std::size_t>(std::max(rows, 1));
  const std::vector<std::string> full = {
      "Okno terminala jest za małe.",
      "Potrzeba 80 kolumn i 25 wierszy, a okno ma " + counted(cols, "kolumnę", "kolumny", "kolumn") + " i " +
          counted(rows, "wiersz", "wiersze", "wierszy") + ".",
      "Powiększ okno albo naciśnij Ctrl-C, aby zakończyć.",
  };
  const std::vector<std::string> oneLine = {"Okno za małe: " + std::to_string(cols) + "x" + std::to_string(rows) +
                                            ", trzeba 80x25. Ctrl-C: koniec."};
  const std::vector<std::string> brief = {
      "Okno " + std::to_string(cols) + "x" + std::to_string(rows) + ",",
      "trzeba 80x25.",
      "Ctrl-C: koniec.",
  };
  bool cut = false;
  for (const auto* variant : {&full, &oneLine}) {
    std::vector<std::string> lines = wrap(*variant, width, cut);
    if (!cut && lines.size() <= height) return lines;
  }
  std::vector<std::string> lines = wrap(brief, width, cut);
  if (lines.size() > height) lines.resize(height);
  return lines;
}

SCREEN* g_screen = nullptr;

// Terminals known to take the cursor shape (DECSCUSR) although their terminfo entry does not say so.
std::string unannouncedCursorStyle() {
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::string_view(term).starts_with("rxvt-unicode")) return "\033[%p1%d q";
  return {};
}

}  // namespace

CursesTerminal::CursesTerminal() {
  if (g_instance) throw TerminalUnavailable("the terminal is already in use");
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    throw TerminalUnavailable("standard input and output must be a terminal");
  useUtf8Locale();
  g_have_tty_modes = ::tcgetattr(STDIN_FILENO, &g_tty_modes) == 0;

  int wake_pipe[2];
  if (::pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) throw TerminalUnavailable("no pipe for signals");
  g_wake_read = wake_pipe[0];
  g_wake_write = wake_pipe[1];

  for (int sig : kEndSignals) ::sigaction(sig, nullptr, &g_before[sig]);
  for (int sig : kCrashSignals) ::sigaction(sig, nullptr, &g_before[sig]);
  for (int sig : kDeadlySignals) ::sigaction(sig, nullptr, &g_before[sig]);
  for (int sig : kCursesSignals) ::sigaction(sig, nullptr, &g_before[sig]);

  routeStderrAway();
  g_screen = newterm(nullptr, stdout, stdin);
  if (g_screen == nullptr) {
    releaseStderr();
    ::close(g_wake_read);
    ::close(g_wake_write);
    g_wake_read = g_wake_write = -1;
    throw TerminalUnavailable("the terminal type (TERM) is not known");
  }
  g_instance = true;
  active_ = true;
  if (capability("cup").empty()) {
    restore();
    throw TerminalUnavailable("the terminal cannot place its cursor (TERM names no screen terminal)");
  }

  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  set_escdelay(25);
  defineExtraKeys();
  if (has_colors()) {
    start_color();
    // Pair 0 is the terminal's own colours (the surround of the screen, the notice); the screen's
    // own cells always name both of theirs.
    use_default_colors();
    colours_ = true;
    bright_colours_ = COLORS >= 16;
  }

  set_style_ = capability("Ss");
  if (set_style_.empty()) set_style_ = unannouncedCursorStyle();
  // Style 0 is the user's own cursor, as the terminal is set up (the terminfo's Se names one style
  // of its own, a steady block in xterm's).
  if (!set_style_.empty()) reset_style_ = tiparm(set_style_.c_str(), 0);
  std::string restore =
      capability("sgr0") + capability("rmkx") + reset_style_ + capability("cnorm") + capability("rmcup");
  g_restore_len = std::min(restore.size(), sizeof g_restore);
  std::memcpy(g_restore, restore.data(), g_restore_len);

  // After ncurses has set its own: ours take over.
  g_end_signal = 0;
  g_resized = 0;
  for (int sig : kEndSignals) install(sig, onEndSignal, 0);
  for (int sig : kCrashSignals) install(sig, onCrash, SA_NODEFER);
  for (int sig : kDeadlySignals)
    if (g_before[sig].sa_handler != SIG_IGN || (g_before[sig].sa_flags & SA_SIGINFO)) install(sig, onCrash, SA_NODEFER);
  install(SIGWINCH, onResizeSignal, SA_RESTART);
#ifdef LK_ASAN
  // A sanitizer ends the process on its own; the terminal must come back then too.
  __sanitizer_set_death_callback(restoreTerminalNow);
#endif
  takeNewSize();
}

CursesTerminal::~CursesTerminal() { restore(); }

void CursesTerminal::restore() {
  if (!active_) return;
  active_ = false;
#ifdef LK_ASAN
  __sanitizer_set_death_callback(nullptr);
#endif
  for (int sig : kEndSignals) giveBack(sig);
  for (int sig : kCrashSignals) giveBack(sig);
  for (int sig : kDeadlySignals) giveBack(sig);
  if (suspended_) {
    reset_prog_mode();
    suspended_ = false;
  }
  endwin();
  writeAll(STDOUT_FILENO, reset_style_.data(), reset_style_.size());
  for (int sig : kCursesSignals) {
    g_taken[sig] = true;
    giveBack(sig);
  }
  delscreen(g_screen);
  g_screen = nullptr;
  releaseStderr();
  g_restore_len = 0;
  ::close(g_wake_read);
  ::close(g_wake_write);
  g_wake_read = g_wake_write = -1;
  g_instance = false;
}

bool CursesTerminal::tooSmall() const { return LINES < Screen::kRows || COLS < Screen::kCols; }

short CursesTerminal::pairFor(int cursesFg, int cursesBg) {
  const int combos = (bright_colours_ ? 16 : 8) * 8;
  const int index = cursesFg * 8 + cursesBg;
  constexpr int kWhiteOnBlack = 7 * 8;
  int pair;
  if (COLOR_PAIRS > combos) {
    pair = index + 1;
  } else if (index == kWhiteOnBlack) {
    pair = 0;  // one combination too many: the terminal's own colours, white on black in most
  } else {
    pair = index < kWhiteOnBlack ? index + 1 : index;
  }
  if (pair >= COLOR_PAIRS || pair >= 256) pair = 0;
  if (pair > 0 && !bit(pair_ready_, pair)) {
    init_pair(static_cast<short>(pair), static_cast<short>(cursesFg), static_cast<short>(cursesBg));
    setBit(pair_ready_, pair);
  }
  return static_cast<short>(pair);
}

void CursesTerminal::drawCell(int row, int col, const Cell& cell) {
  attr_t attrs = A_NORMAL;
  short pair = 0;
  const int fg = cell.foreground();
  const int bg = cell.background();
  if (colours_) {
    int cf = bright_colours_ ? ((fg & 8) | swapRedBlue(fg & 7)) : swapRedBlue(fg & 7);
    if (!bright_colours_ && (fg & 8)) attrs |= A_BOLD;
    pair = pairFor(cf, swapRedBlue(bg));
  } else {
    if (fg & 8) attrs |= A_BOLD;
    if (bg != 0 && (fg & 7) == 0) attrs |= A_REVERSE;
  }
  if (cell.blinking()) attrs |= A_BLINK;
  // Every code goes through the glyph table: no byte of a data file reaches the terminal raw.
  wchar_t text[2] = {static_cast<wchar_t>(cp::kGlyph[cell.code]), L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  // The bottom right cell reports an error (the cursor cannot move on) but is drawn all the same.
  mvwadd_wch(stdscr, top_ + row - 1, left_ + col - 1, &cc);
}

void CursesTerminal::placeCursor(const CursorState& cursor) {
  wmove(stdscr, top_ + cursor.row - 1, left_ + cursor.col - 1);
  if (cursor_visible_ != cursor.visible) {
    curs_set(cursor.visible ? 1 : 0);
    cursor_visible_ = cursor.visible;
    // Showing the cursor may also reset its style (xterm's cnorm does): send the style again.
    if (cursor.visible) cursor_style_.reset();
  }
}

void CursesTerminal::sendCursorStyle(CursorStyle style) {
  if (set_style_.empty() || cursor_style_ == style) return;
  // DECSCUSR: 1 a blinking block, 3 a blinking underline (the PC cursor blinks).
  std::string s = tiparm(set_style_.c_str(), style == CursorStyle::Block ? 1 : 3);
  writeAll(STDOUT_FILENO, s.data(), s.size());
  cursor_style_ = style;
}

void CursesTerminal::showNotice() {
  // In the terminal's own colours, like the rest of a window that is not the screen.
  wbkgdset(stdscr, ' ' | A_NORMAL);
  wattrset(stdscr, A_NORMAL);
  werase(stdscr);
  clearok(curscr, TRUE);
  int row = 0;
  for (const std::string& line : noticeLines(COLS, LINES)) mvwaddstr(stdscr, row++, 0, line.c_str());
  curs_set(0);
  cursor_visible_ = false;
  wnoutrefresh(stdscr);
  doupdate();
  notice_shown_ = true;
}

void CursesTerminal::redrawAll() {
  if (!shown_) return;
  Screen screen = *shown_;
  const Screen* from = shown_from_;
  shown_.reset();
  full_redraw_ = true;
  present(screen);
  shown_from_ = from;  // the program's screen, unchanged, needs no second drawing
}

void CursesTerminal::present(const Screen& screen) {
  if (!active_ || suspended_) return;
  if (!full_redraw_ && shown_ && shown_from_ == &screen && shown_revision_ == screen.revision()) return;
  shown_from_ = &screen;
  shown_revision_ = screen.revision();
  if (tooSmall()) {
    shown_ = screen;
    if (!notice_shown_) showNotice();
    return;
  }
  notice_shown_ = false;
  const bool full = full_redraw_ || !shown_;
  if (full) {
    // Around the 80x25 screen of a larger window the terminal keeps its own colours.
    wbkgdset(stdscr, ' ' | A_NORMAL);
    werase(stdscr);
    clearok(curscr, TRUE);
  }
  for (int row = 1; row <= Screen::kRows; ++row)
    for (int col = 1; col <= Screen::kCols; ++col) {
      const Cell& cell = screen.cell(row, col);
      if (full || cell != shown_->cell(row, col)) drawCell(row, col, cell);
    }
  shown_ = screen;
  const CursorState& cursor = screen.cursor();
  placeCursor(cursor);
  wnoutrefresh(stdscr);
  doupdate();
  sendCursorStyle(coversMostOfCell(cursor.shapeStart, cursor.shapeStop) ? CursorStyle::Block : CursorStyle::Underline);
  full_redraw_ = false;
}

// The window's size as the terminal has it now; the screen keeps to its middle. False when it is
// the size already known.
bool CursesTerminal::takeNewSize() {
  winsize ws{};
  bool changed = ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
                 (ws.ws_row != LINES || ws.ws_col != COLS);
  if (changed) resize_term(ws.ws_row, ws.ws_col);
  top_ = std::max(0, (LINES - Screen::kRows) / 2);
  left_ = std::max(0, (COLS - Screen::kCols) / 2);
  return changed;
}

void CursesTerminal::onResize() {
  if (!takeNewSize()) return;  // a signal without a new size: nothing to draw
  full_redraw_ = true;
  cursor_visible_.reset();
  cursor_style_.reset();
  clearok(curscr, TRUE);
  if (tooSmall()) {
    showNotice();
    return;
  }
  notice_shown_ = false;
  redrawAll();
}

// Everything again, whatever is on the terminal now (another program may have written there).
void CursesTerminal::repaint() {
  full_redraw_ = true;
  cursor_visible_.reset();
  cursor_style_.reset();
  clearok(curscr, TRUE);
  if (tooSmall())
    showNotice();
  else
    redrawAll();
}

void CursesTerminal::checkSignals() {
  if (int sig = g_end_signal; sig != 0) throw EndProgram{128 + sig, {}};
  drainWakePipe();
  if (g_resized != 0) {
    g_resized = 0;
    onResize();
  }
}

std::optional<CursesTerminal::Input> CursesTerminal::readInput() {
  if (held_) {
    Input in = *held_;
    held_.reset();
    return in;
  }
  Input in;
  in.rc = wget_wch(stdscr, &in.ch);
  if (in.rc == ERR) return std::nullopt;
  return in;
}

std::optional<Key> CursesTerminal::readReadyKey() {
  for (;;) {
    std::optional<Input> in = readInput();
    if (!in) return std::nullopt;
    std::optional<Key> key;
    // The two kinds of result share their numbers (ą is 261, KEY_RIGHT too): the return code decides.
    if (in->rc == KEY_CODE_YES) {
      if (in->ch == static_cast<wint_t>(KEY_RESIZE)) continue;  // the size is taken on SIGWINCH
      key = keyFromCode(static_cast<int>(in->ch));
    } else if (in->ch == kCtrlL) {
      repaint();
      continue;
    } else if (in->ch == kEsc) {
      // ncurses gives an ESC alone once nothing has followed it within the escape delay, or once what
      // followed is no known sequence; in the second case that is waiting already.
      key = keys::Esc;
      if (std::optional<Input> next = readInput()) {
        if (int scan = next->rc == OK ? altScanCode(next->ch) : 0; scan != 0)
          key = Key::ext(scan);
        else
          held_ = next;
      }
    } else {
      if (in->ch == kCtrlC && notice_shown_) throw EndProgram{128 + SIGINT, {}};
      key = keyFromCharacter(in->ch);
    }
    if (!key) continue;
    if (notice_shown_) continue;  // typed blind while the screen cannot be shown: dropped
    return key;
  }
}

std::optional<Key> CursesTerminal::waitInput(Nanos deadline) {
  if (!active_ || suspended_) return std::nullopt;
  bool hung_up = false;
  for (;;) {
    checkSignals();
    if (auto key = readReadyKey()) return key;
    // The terminal has gone (its window closed): nothing will ever come, and waiting would spin.
    if (hung_up) throw EndProgram{128 + SIGHUP, {}};
    if (deadline == kPoll) return std::nullopt;
    int timeout_ms = -1;
    if (deadline != kForever) {
      Nanos left = deadline - steadyNow();
      if (left <= 0) return std::nullopt;
      Nanos ms = (left + 999'999) / 1'000'000;
      timeout_ms = static_cast<int>(std::min<Nanos>(ms, 1'000'000'000));
    }
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake_read, POLLIN, 0}};
    int n = ::poll(fds, 2, timeout_ms);
    if (n < 0 && errno != EINTR) throw EndProgram{128 + SIGHUP, {}};
    if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) hung_up = true;
    if (n > 0 && (fds[0].revents & POLLIN) && !hung_up) {
      int pending = 0;
      if (::ioctl(STDIN_FILENO, FIONREAD, &pending) == 0 && pending == 0) hung_up = true;  // end of input
    }
  }
}

void CursesTerminal::waitWithoutKeys(Nanos deadline) {
  for (;;) {
    if (active_ && !suspended_) checkSignals();
    Nanos left = deadline - steadyNow();
    if (left <= 0) return;
    int timeout_ms = static_cast<int>(std::min<Nanos>((left + 999'999) / 1'000'000, 1'000'000'000));
    // Without the terminal (suspended or restored) the time simply passes.
    pollfd wake{active_ && !suspended_ ? g_wake_read : -1, POLLIN, 0};
    ::poll(&wake, 1, timeout_ms);
  }
}

void CursesTerminal::suspend() {
  if (!active_ || suspended_) return;
  // The interpreter starts where the cursor stands, below the last picture, on the same screen, in
  // the terminal's own colours and with the user's own cursor.
  vid_attr(A_NORMAL, 0, nullptr);
  curs_set(1);
  cursor_visible_ = true;
  // In a window wider than the screen the interpreter's lines start at its left edge: so does the first.
  int row = 0, col = 0;
  getyx(stdscr, row, col);
  if (col == left_) wmove(stdscr, row, 0);
  wnoutrefresh(stdscr);
  doupdate();
  def_prog_mode();
  std::string normal = reset_style_ + capability("rmkx");
  writeAll(STDOUT_FILENO, normal.data(), normal.size());
  reset_shell_mode();
  stderrToTerminal();
  suspended_ = true;
}

void CursesTerminal::resume() {
  if (!active_ || !suspended_) return;
  stderrToLog();
  reset_prog_mode();
  // What ran in the shell may have left the normal screen on (less, vim, tput rmcup), the keypad in
  // another mode, the cursor hidden or odd attributes: all of it is set again. Leaving the alternate
  // screen before entering it keeps the cursor position the terminal saved of the user's own screen.
  std::string ours =
      capability("rmcup") + capability("smcup") + capability("sgr0") + capability("smkx") + capability("cnorm");
  writeAll(STDOUT_FILENO, ours.data(), ours.size());
  suspended_ = false;
  // The window may have changed its size meanwhile; the next present draws every cell (or the
  // notice) for the size it has now.
  g_resized = 0;
  takeNewSize();
  notice_shown_ = false;
  full_redraw_ = true;
  clearok(curscr, TRUE);
  cursor_visible_ = true;  // cnorm: as ncurses believes it since suspend
  cursor_style_.reset();
}

}  // namespace lk
