#include "platform/backends/CursesTerminal.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
#include "platform/backends/SizeNotice.h"
#include "platform/backends/TerminalKeys.h"
#include "platform/backends/TerminalLocale.h"
#include "platform/backends/TerminalLog.h"
#include "platform/backends/TerminalSignals.h"

namespace lk {
namespace {

bool g_instance = false;

// ---- Terminal capabilities.

std::string capability(const char* name) {
  char* s = tigetstr(name);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): (char*)-1 is terminfo's answer for "not a string"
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

constexpr Key kCtrlC = Key::ch(3);
constexpr Key kCtrlL = Key::ch(12);

// ---- Colours and cursor.

// CGA numbers blue 1 and red 4; curses numbers red 1 and blue 4.
constexpr int swapRedBlue(int c) { return (c & 2) | ((c & 1) << 2) | ((c & 4) >> 2); }

void setBit(std::uint8_t* bits, int n) { bits[n / 8] = static_cast<std::uint8_t>(bits[n / 8] | (1u << (n % 8))); }
bool bit(const std::uint8_t* bits, int n) { return ((bits[n / 8] >> (n % 8)) & 1) != 0; }

// A PC cursor of scan lines start..stop is a block when it covers most of its cell, else an
// underline. The default cursor (6..7) marks an 8-line cell; taller ranges come from taller cells.
// A start below the stop wraps round the cell, as on the PC.
bool coversMostOfCell(int start, int stop) {
  int height = std::max(8, std::max(start, stop) + 1);
  int covered = start <= stop ? stop - start + 1 : (height - start) + (stop + 1);
  return covered * 2 > height;
}

SCREEN* g_screen = nullptr;

// The modes that a program run in the shell can switch on and leave on when it ends or is killed:
// mouse reports of every kind and encoding, focus reports, bracketed paste, the application keypad
// and cursor keys. The program itself uses none of them but the keypad (set again with smkx), so
// off is both its own state and the state of the shell it was started from. Only for terminals
// that take DEC private modes, as their own entries show.
std::string foreignModesOff() {
  const std::string dec = capability("smcup") + capability("cnorm") + capability("smkx") + capability("civis");
  if (dec.find("\033[?") == std::string::npos) return {};
  return "\033[?1000l\033[?1001l\033[?1002l\033[?1003l\033[?1005l\033[?1006l\033[?1015l\033[?1016l"
         "\033[?1004l\033[?2004l\033[?1l\033>";
}

// Terminals known to take the cursor shape (DECSCUSR) although their terminfo entry does not say so.
std::string unannouncedCursorStyle() {
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::string_view(term).starts_with("rxvt-unicode")) return "\033[%p1%d q";
  return {};
}

// Until the screen has once been through endwin and back, ncurses takes it for a program that only
// borrowed the terminal's capabilities and hands its output over after every cursor move: an update
// that changes two places goes out in four writes. One trip through endwin and doupdate ends that,
// and ever after an update leaves in one write (one per 2 KB or so of a larger one). The trip
// writes its own bytes (the normal screen, the shell's modes, a cleared screen) and sets the modes:
// it goes into a pseudo-terminal of our own, of the real one's size, so that nothing of it reaches
// the user's terminal and ncurses ends up believing what that terminal shows. Without a
// pseudo-terminal the output simply stays in more pieces.
void leaveFirstUseFlushing() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return;
  char name[128];
  int sink = -1;
  if (::grantpt(master) == 0 && ::unlockpt(master) == 0 && ::ptsname_r(master, name, sizeof name) == 0)
    sink = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  const int terminal = sink >= 0 ? ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0) : -1;
  if (terminal >= 0) {
    // What ncurses holds for the terminal (its start: the alternate screen, the scroll region, the
    // keypad) goes there first: a pause of no length hands it over and adds nothing.
    delay_output(0);
    if (winsize ws{}; ::ioctl(terminal, TIOCGWINSZ, &ws) == 0) ::ioctl(sink, TIOCSWINSZ, &ws);
    // A signal now would have ncurses put back (or stop) the pseudo-terminal instead of the user's.
    sigset_t all, before;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &before);
    if (::dup2(sink, STDOUT_FILENO) >= 0) {
      endwin();
      doupdate();
      keypad(stdscr, TRUE);  // the trip switched the keypad's transmit mode off in ncurses's books
      ::dup2(terminal, STDOUT_FILENO);
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    ::close(terminal);
  }
  if (sink >= 0) ::close(sink);
  ::close(master);
}

}  // namespace

CursesTerminal::CursesTerminal() {
  if (g_instance) throw TerminalUnavailable(TerminalUnavailable::Why::InUse, "the terminal is already in use");
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    throw TerminalUnavailable(TerminalUnavailable::Why::NotATerminal, "standard input and output must be a terminal");
  if (std::optional<std::string> refused = useUtf8Locale())
    throw TerminalUnavailable(TerminalUnavailable::Why::Locale, *refused);
  if (!openSignalPipe()) throw TerminalUnavailable(TerminalUnavailable::Why::NoSignalPipe, "no pipe for signals");

  routeStderrAway();
  g_screen = newterm(nullptr, stdout, stdin);
  if (g_screen == nullptr) {
    releaseStderr();
    closeSignalPipe();
    throw TerminalUnavailable(TerminalUnavailable::Why::UnknownType, "the terminal type (TERM) is not known");
  }
  g_instance = true;
  active_ = true;
  if (capability("cup").empty()) {
    restore();
    throw TerminalUnavailable(TerminalUnavailable::Why::NoCursorAddressing,
                              "the terminal cannot place its cursor (TERM names no screen terminal)");
  }

  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);  // for the keypad's transmit mode; the keys are read and decoded here
  leaveFirstUseFlushing();
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  // An update is never cut short to look at the keys (ncurses would poll the terminal for each).
  typeahead(-1);
  for (std::size_t i = 0; i < kTerminfoKeyCount; ++i)
    decoder_.define(capability(kTerminfoKeys[i].capability), kTerminfoKeys[i].key);
  // A read gives what is there at once and never blocks: every byte waiting comes in one read, and a
  // read that finds none costs one call, not a poll and a read.
  if (termios modes{}; ::tcgetattr(STDIN_FILENO, &modes) == 0) {
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  }
  def_prog_mode();
  // NO_COLOR (set and not empty) asks for the rendering of a terminal without colours.
  const char* no_color = std::getenv("NO_COLOR");
  if (has_colors() && (no_color == nullptr || no_color[0] == '\0')) {
    start_color();
    // Pair 0 is the terminal's own colours (the surround of the screen, the notice); the screen's
    // own cells always name both of theirs.
    use_default_colors();
    colours_ = true;
    bright_colours_ = COLORS >= 16;
  }

  set_style_ = capability("Ss");
  if (set_style_.empty()) set_style_ = unannouncedCursorStyle();
  // The terminal's own way back to the cursor it had (xterm's steady block; style 0 is a blinking
  // block there); style 0 where the entry names none.
  reset_style_ = capability("Se");
  if (reset_style_.empty() && !set_style_.empty()) reset_style_ = tiparm(set_style_.c_str(), 0);
  modes_off_ = foreignModesOff();
  std::string restore =
      capability("sgr0") + capability("rmkx") + modes_off_ + reset_style_ + capability("cnorm") + capability("rmcup");
  // After ncurses has set its own: ours take over.
  takeSignals(restore, capability("smcup") + capability("smkx"));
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
  giveBackEndingSignals();
  if (suspended_) {
    reset_prog_mode();
    suspended_ = false;
  }
  endwin();
  std::string last = modes_off_ + reset_style_;
  writeAll(STDOUT_FILENO, last.data(), last.size());
  giveBackCursesSignals();
  delscreen(g_screen);
  g_screen = nullptr;
  releaseStderr();
  closeSignalPipe();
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
  just_waited_ = false;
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
  if (int sig = endSignal(); sig != 0) throw EndProgram{128 + sig, {}};
  if (takeResize()) onResize();
  if (takeContinued()) {
    // The stop showed the cursor; ncurses is told, so that a screen without one hides it again.
    curs_set(1);
    repaint();
  }
}

// Everything the terminal holds now, in one read; false when it held nothing. A read of nothing
// from a terminal that has been closed says so.
bool CursesTerminal::readWaitingBytes() {
  char buf[4096];
  ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
  drained_ = n >= 0 && static_cast<std::size_t>(n) < sizeof buf;
  if (n > 0) {
    decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), steadyNow());
    return true;
  }
  if (n < 0 && errno != EINTR && errno != EAGAIN) hung_up_ = true;
  return false;
}

std::optional<Key> CursesTerminal::readReadyKey() {
  // An ESC that waits for the rest of its sequence: the rest may be in the terminal already.
  if (decoder_.waitingForMore()) readWaitingBytes();
  while (std::optional<Key> key = decoder_.next(steadyNow())) {
    if (*key == kCtrlL) {
      repaint();
      continue;
    }
    if (*key == kCtrlC && notice_shown_) throw EndProgram{128 + SIGINT, {}};
    if (notice_shown_) continue;  // typed blind while the screen cannot be shown: dropped
    return key;
  }
  return std::nullopt;
}

std::optional<Key> CursesTerminal::waitInput(Nanos deadline) {
  if (!active_ || suspended_) return std::nullopt;
  if (deadline == kPoll) {
    // Right after a wait that emptied the terminal to give its key, the caller looks for more
    // before it acts: a read then would find what came in the microseconds between, which its look
    // at the keys waiting behind, one step later, reads all the same.
    const bool emptied_just_now = just_waited_;
    just_waited_ = false;
    checkSignals();
    if (auto key = readReadyKey()) return key;
    if (!emptied_just_now && readWaitingBytes()) return readReadyKey();
    return std::nullopt;
  }
  just_waited_ = false;
  for (;;) {
    checkSignals();
    if (auto key = readReadyKey()) {
      just_waited_ = drained_ && decoder_.held() == 0;
      return key;
    }
    // The terminal has gone (its window closed): nothing will ever come, and waiting would spin.
    if (hung_up_) throw EndProgram{128 + SIGHUP, {}};
    Nanos until = std::min(deadline, decoder_.deadline());
    int timeout_ms = -1;
    if (until != kForever) {
      Nanos left = until - steadyNow();
      if (left <= 0) {
        if (until == deadline) return std::nullopt;
        left = 0;
      }
      Nanos ms = (left + 999'999) / 1'000'000;
      timeout_ms = static_cast<int>(std::min<Nanos>(ms, 1'000'000'000));
    }
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalPipe(), POLLIN, 0}};
    int n = ::poll(fds, 2, timeout_ms);
    if (n < 0 && errno != EINTR) throw EndProgram{128 + SIGHUP, {}};
    if (n <= 0) continue;
    if (fds[1].revents & POLLIN) drainWakePipe();
    if (fds[0].revents & POLLIN) {
      // Readable but nothing to read: the end of the input.
      if (!readWaitingBytes()) hung_up_ = true;
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      hung_up_ = true;
    }
  }
}

void CursesTerminal::waitWithoutKeys(Nanos deadline) {
  just_waited_ = false;
  for (;;) {
    if (active_ && !suspended_) checkSignals();
    Nanos left = deadline - steadyNow();
    if (left <= 0) return;
    int timeout_ms = static_cast<int>(std::min<Nanos>((left + 999'999) / 1'000'000, 1'000'000'000));
    // Without the terminal (suspended or restored) the time simply passes.
    pollfd wake{active_ && !suspended_ ? signalPipe() : -1, POLLIN, 0};
    ::poll(&wake, 1, timeout_ms);
  }
}

bool CursesTerminal::keysWaiting() {
  just_waited_ = false;
  if (!active_ || suspended_) return false;
  if (decoder_.held() > 0) return true;
  pollfd in{STDIN_FILENO, POLLIN, 0};
  return ::poll(&in, 1, 0) > 0 && (in.revents & POLLIN) != 0;
}

void CursesTerminal::suspend() {
  just_waited_ = false;
  if (!active_ || suspended_) return;
  // The interpreter runs on the normal screen, as the user's own shell does, so that a program run
  // there that takes the alternate screen (less, vim) and gives it back finds the banner and what
  // the interpreter wrote still there. The last picture is drawn again on the normal screen, after
  // what the user had there has been scrolled up into the terminal's history, not wiped.
  if (std::string leave = capability("rmcup"); !leave.empty()) {
    const std::string cup = capability("cup");
    std::string scroll = capability("ind");
    if (scroll.empty()) scroll = "\n";
    leave += tiparm(cup.c_str(), LINES - 1, 0);
    for (int i = 0; i < LINES; ++i) leave += scroll;
    writeAll(STDOUT_FILENO, leave.data(), leave.size());
    clearok(curscr, TRUE);
    touchwin(stdscr);
    wnoutrefresh(stdscr);
    doupdate();
  }
  // The interpreter starts where the cursor stands, below the last picture, in the terminal's own
  // colours and with the user's own cursor.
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
  // Bytes that came in the same read as the key that opened the shell (a paste) were meant for what
  // follows it, the shell, not for the screen the program shows after it: they are not kept.
  decoder_.drop();
  suspended_ = true;
}

void CursesTerminal::resume() {
  if (!active_ || !suspended_) return;
  stderrToLog();
  reset_prog_mode();
  // What ran in the shell may have left the alternate screen on (a killed pager), mouse reports or
  // another keypad mode on, the cursor hidden or odd attributes: all of it is switched off and ours
  // set again. The alternate screen is left without the cursor restore of mode 1049, which terminals
  // do even from the normal screen and which would put the cursor back where the program started;
  // entering then saves it where the shell left it, so that the end of the program comes back there.
  std::string leave = capability("rmcup");
  if (const std::size_t at = leave.find("\033[?1049l"); at != std::string::npos) leave.replace(at, 9, "\033[?1047l");
  std::string ours =
      modes_off_ + leave + capability("smcup") + capability("sgr0") + capability("smkx") + capability("cnorm");
  writeAll(STDOUT_FILENO, ours.data(), ours.size());
  suspended_ = false;
  // The window may have changed its size meanwhile; the next present draws every cell (or the
  // notice) for the size it has now.
  forgetResize();
  takeNewSize();
  notice_shown_ = false;
  full_redraw_ = true;
  clearok(curscr, TRUE);
  cursor_visible_ = true;  // cnorm: as ncurses believes it since suspend
  cursor_style_.reset();
}

}  // namespace lk
