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
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};
// ncurses takes these at start-up; they are given back to what they were before it.
constexpr int kCursesSignals[] = {SIGWINCH, SIGTSTP};

bool g_instance = false;
volatile std::sig_atomic_t g_end_signal = 0;
int g_wake_read = -1;  // the self-pipe: a handler writes a byte, the key wait sees it
int g_wake_write = -1;
int g_saved_stderr = -1;  // the terminal's fd 2, while fd 2 points to the log
int g_stderr_log = -1;
char g_restore[1024];  // what puts the terminal back: normal screen, attributes, cursor, keypad
std::size_t g_restore_len = 0;
termios g_tty_modes{};
bool g_have_tty_modes = false;
struct sigaction g_before[NSIG];  // the actions before we took the signals
struct sigaction g_curses_winch;  // ncurses' resize handler, called from ours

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

void onResizeSignal(int sig) {
  int saved_errno = errno;
  wake();
  if (!(g_curses_winch.sa_flags & SA_SIGINFO) && g_curses_winch.sa_handler != SIG_DFL &&
      g_curses_winch.sa_handler != SIG_IGN)
    g_curses_winch.sa_handler(sig);
  errno = saved_errno;
}

void install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  ::sigaction(sig, &sa, nullptr);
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
    case 0:
      return std::nullopt;
    case 10:
    case 13:
      return keys::Enter;
    case 8:
    case 127:
      return keys::Backspace;
    default:
      break;
  }
  // ESC, TAB and the control letters come as the PC gives them.
  if (c < 32) return Key::ch(static_cast<int>(c));
  auto code = cp::codeOf(static_cast<char32_t>(c));
  if (!code) return std::nullopt;  // a character the PC cannot show: no key at all
  return Key::ch(*code);
}

std::optional<Key> keyFromCode(int k) {
  if (k >= KEY_F(1) && k <= KEY_F(10)) return Key::ext(59 + (k - KEY_F(1)));
  switch (k) {
    case KEY_F(11):
      return Key::ext(133);
    case KEY_F(12):
      return Key::ext(134);
    case KEY_UP:
      return keys::Up;
    case KEY_DOWN:
      return keys::Down;
    case KEY_LEFT:
      return keys::Left;
    case KEY_RIGHT:
      return keys::Right;
    case KEY_HOME:
    case KEY_A1:
      return keys::Home;
    case KEY_END:
    case KEY_C1:
      return keys::End;
    case KEY_PPAGE:
    case KEY_A3:
      return keys::PgUp;
    case KEY_NPAGE:
    case KEY_C3:
      return keys::PgDn;
    case KEY_B2:
      return Key::ext(76);
    case KEY_IC:
      return Key::ext(82);
    case KEY_DC:
      return Key::ext(83);
    case KEY_BTAB:
      return Key::ext(15);
    case KEY_ENTER:
      return keys::Enter;
    case KEY_BACKSPACE:
      return keys::Backspace;
    default:
      return std::nullopt;
  }
}

// ---- Colours and cursor.

// CGA numbers blue 1 and red 4; curses numbers red 1 and blue 4.
constexpr int swapRedBlue(int c) {
  return (c & 2) | ((c & 1) << 2) | ((c & 4) >> 2);
}

void setBit(std::uint8_t* bits, int n) {
  bits[n / 8] = static_cast<std::uint8_t>(bits[n / 8] | (1u << (n % 8)));
}
bool bit(const std::uint8_t* bits, int n) {
  return (bits[n / 8] >> (n % 8)) & 1u;
}

std::string stderrLogPath() {
  std::string base;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.local/state";
  } else {
    return {};
  }
  // Only the last two levels are ours to create; a missing base simply fails the open below.
  ::mkdir(base.c_str(), 0700);
  std::string dir = base + "/leksotron";
  ::mkdir(dir.c_str(), 0700);
  return dir + "/stderr.log";
}

// fd 2 is the terminal: what libraries print there would land on the screen.
void routeStderrAway() {
  if (!::isatty(STDERR_FILENO)) return;
  int log = -1;
  if (std::string path = stderrLogPath(); !path.empty())
    log = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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

void useUtf8Locale() {
  std::setlocale(LC_ALL, "");
  std::string_view codeset = nl_langinfo(CODESET);
  // The screen needs the box-drawing and Polish glyphs: without a UTF-8 locale ncurses cannot send them.
  if (codeset != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");
}

// A PC cursor of scan lines start..stop is a block when it covers most of its cell, else an
// underline. The default cursor (6..7) marks an 8-line cell; taller ranges come from taller cells.
// A start below the stop wraps round the cell, as on the PC.
bool coversMostOfCell(int start, int stop) {
  int height = std::max(8, std::max(start, stop) + 1);
  int covered = start <= stop ? stop - start + 1 : (height - start) + (stop + 1);
  return covered * 2 > height;
}

constexpr std::string_view kTooSmall = "Okno terminala jest za małe: potrzeba 80 x 25 znaków.";

SCREEN* g_screen = nullptr;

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
    colours_ = true;
    bright_colours_ = COLORS >= 16;
  }

  set_style_ = capability("Ss");
  reset_style_ = capability("Se");
  std::string restore =
      capability("sgr0") + capability("rmkx") + reset_style_ + capability("cnorm") + capability("rmcup");
  g_restore_len = std::min(restore.size(), sizeof g_restore);
  std::memcpy(g_restore, restore.data(), g_restore_len);

  // After ncurses has set its own: ours take over, and its resize handler runs from ours.
  ::sigaction(SIGWINCH, nullptr, &g_curses_winch);
  g_end_signal = 0;
  for (int sig : kEndSignals) install(sig, onEndSignal, 0);
  for (int sig : kCrashSignals) install(sig, onCrash, SA_NODEFER);
  install(SIGWINCH, onResizeSignal, SA_RESTART);
#ifdef LK_ASAN
  // A sanitizer ends the process on its own; the terminal must come back then too.
  __sanitizer_set_death_callback(restoreTerminalNow);
#endif
}

CursesTerminal::~CursesTerminal() {
  restore();
}

void CursesTerminal::restore() {
  if (!active_) return;
  active_ = false;
#ifdef LK_ASAN
  __sanitizer_set_death_callback(nullptr);
#endif
  for (int sig : kEndSignals) ::sigaction(sig, &g_before[sig], nullptr);
  for (int sig : kCrashSignals) ::sigaction(sig, &g_before[sig], nullptr);
  if (suspended_) {
    reset_prog_mode();
    suspended_ = false;
  }
  endwin();
  writeAll(STDOUT_FILENO, reset_style_.data(), reset_style_.size());
  for (int sig : kCursesSignals) ::sigaction(sig, &g_before[sig], nullptr);
  delscreen(g_screen);
  g_screen = nullptr;
  releaseStderr();
  g_restore_len = 0;
  ::close(g_wake_read);
  ::close(g_wake_write);
  g_wake_read = g_wake_write = -1;
  g_instance = false;
}

bool CursesTerminal::tooSmall() const {
  return LINES < Screen::kRows || COLS < Screen::kCols;
}

short CursesTerminal::pairFor(int cursesFg, int cursesBg) {
  const int combos = (bright_colours_ ? 16 : 8) * 8;
  const int index = cursesFg * 8 + cursesBg;
  constexpr int kWhiteOnBlack = 7 * 8;
  int pair;
  if (COLOR_PAIRS > combos) {
    pair = index + 1;
  } else if (index == kWhiteOnBlack) {
    pair = 0;  // the terminal's own pair 0 is white on black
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
  mvwadd_wch(stdscr, row - 1, col - 1, &cc);
}

void CursesTerminal::placeCursor(const CursorState& cursor) {
  wmove(stdscr, cursor.row - 1, cursor.col - 1);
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
  chtype black = ' ' | (colours_ ? COLOR_PAIR(pairFor(7, 0)) : A_NORMAL);
  wbkgdset(stdscr, black);
  wattrset(stdscr, colours_ ? COLOR_PAIR(pairFor(7, 0)) : A_NORMAL);
  werase(stdscr);
  clearok(curscr, TRUE);
  mvwaddstr(stdscr, 0, 0, std::string(kTooSmall).c_str());
  std::string now = "Obecnie: " + std::to_string(COLS) + " x " + std::to_string(LINES) + ".";
  if (LINES > 1) mvwaddstr(stdscr, 1, 0, now.c_str());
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
    // Cells beyond the 80x25 screen of a larger terminal stay black.
    chtype black = ' ' | (colours_ ? COLOR_PAIR(pairFor(7, 0)) : A_NORMAL);
    wbkgdset(stdscr, black);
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
  sendCursorStyle(coversMostOfCell(cursor.shapeStart, cursor.shapeStop) ? CursorStyle::Block
                                                                        : CursorStyle::Underline);
  full_redraw_ = false;
}

void CursesTerminal::onResize() {
  // ncurses has already taken the new size (LINES, COLS).
  full_redraw_ = true;
  cursor_visible_.reset();
  cursor_style_.reset();
  if (tooSmall()) {
    showNotice();
    return;
  }
  notice_shown_ = false;
  redrawAll();
}

std::optional<Key> CursesTerminal::readReadyKey() {
  for (;;) {
    wint_t ch = 0;
    int rc = wget_wch(stdscr, &ch);
    if (rc == ERR) return std::nullopt;
    std::optional<Key> key;
    // The two kinds of result share their numbers (ą is 261, KEY_RIGHT too): the return code decides.
    if (rc == KEY_CODE_YES) {
      if (ch == static_cast<wint_t>(KEY_RESIZE)) {
        onResize();
        continue;
      }
      key = keyFromCode(static_cast<int>(ch));
    } else {
      key = keyFromCharacter(ch);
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
    if (int sig = g_end_signal; sig != 0) throw EndProgram{128 + sig, {}};
    drainWakePipe();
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

void CursesTerminal::suspend() {
  if (!active_ || suspended_) return;
  // The interpreter starts where the cursor stands, below the last picture, on the same screen, in
  // the terminal's own colours and with the normal cursor.
  vid_attr(A_NORMAL, 0, nullptr);
  curs_set(1);
  cursor_visible_ = true;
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
  // Whatever the interpreter left in the attributes is reset; the next present draws every cell.
  std::string ours = capability("sgr0") + capability("smkx");
  writeAll(STDOUT_FILENO, ours.data(), ours.size());
  suspended_ = false;
  full_redraw_ = true;
  cursor_visible_.reset();
  cursor_style_.reset();
}

}  // namespace lk
