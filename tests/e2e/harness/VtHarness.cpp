#include "harness/VtHarness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/Text.h"

namespace lk::e2e {
namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point end) {
  auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

int cgaFromAnsi(int index) {
  if (index < 0 || index > 15) return -1;
  int low = index & 7;
  return (index & 8) | (low & 2) | ((low & 1) << 2) | ((low & 4) >> 2);
}

struct VtHarness::Callbacks {
  static int settermprop(VTermProp prop, VTermValue* val, void* user) {
    auto* h = static_cast<VtHarness*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE: h->cursor_visible_ = val->boolean != 0; break;
      case VTERM_PROP_CURSORBLINK: h->cursor_blink_ = val->boolean != 0; break;
      case VTERM_PROP_CURSORSHAPE: h->cursor_shape_ = val->number; break;
      case VTERM_PROP_ALTSCREEN: h->alt_screen_ = val->boolean != 0; break;
      case VTERM_PROP_TITLE:
        h->title_ = val->string != nullptr ? val->string : "";
        ++h->title_changes_;
        break;
      default: break;
    }
    return 1;
  }
  static void output(const char* s, size_t len, void* user) {
    auto* h = static_cast<VtHarness*>(user);
    // The terminal's answers to the program's questions (device attributes, cursor position).
    while (len > 0 && h->master_ >= 0) {
      ssize_t w = ::write(h->master_, s, len);
      if (w < 0) {
        if (errno == EINTR) continue;
        return;
      }
      s += w;
      len -= static_cast<size_t>(w);
    }
  }
};

VtHarness::VtHarness(const Launch& launch) : rows_(launch.rows), cols_(launch.cols) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &Callbacks::output, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  static const VTermScreenCallbacks kCallbacks = {
      nullptr, nullptr, nullptr, &Callbacks::settermprop, nullptr, nullptr, nullptr, nullptr,
  };
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_screen_reset(screen_, 1);

  const PtyChild child = spawnInPty(launch);
  pid_ = child.pid;
  master_ = child.master;
}

VtHarness::~VtHarness() {
  if (!exited_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    reap(true);
  }
  if (master_ >= 0) ::close(master_);
  master_ = -1;
  vterm_free(vt_);
}

void VtHarness::sendKeys(std::string_view bytes) {
  if (master_ < 0) throw std::runtime_error("the terminal is closed");
  while (!bytes.empty()) {
    ssize_t w = ::write(master_, bytes.data(), bytes.size());
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pump();
        continue;
      }
      throw std::runtime_error(std::string("writing keys: ") + std::strerror(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(w));
  }
}

bool VtHarness::readOutput(int timeout_ms) {
  if (eof_) {
    if (timeout_ms > 0) ::poll(nullptr, 0, std::min(timeout_ms, 10));
    return false;
  }
  pollfd pfd{master_, POLLIN, 0};
  int n = ::poll(&pfd, 1, timeout_ms);
  if (n <= 0) return false;
  bool got = false;
  char buf[8192];
  for (;;) {
    ssize_t r = ::read(master_, buf, sizeof buf);
    if (r > 0) {
      vterm_input_write(vt_, buf, static_cast<std::size_t>(r));
      raw_.append(buf, static_cast<std::size_t>(r));
      got = true;
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno == EAGAIN) break;
    eof_ = true;  // EIO: every holder of the terminal's other side has closed it
    break;
  }
  return got;
}

void VtHarness::reap(bool block) {
  if (exited_ || pid_ <= 0) return;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    exited_ = true;
    status_ = status;
  }
}

void VtHarness::pump() {
  while (readOutput(0)) {
  }
  reap(false);
}

bool VtHarness::waitFor(const std::function<bool()>& condition, milliseconds timeout) {
  auto end = Clock::now() + timeout;
  pump();
  for (;;) {
    if (condition()) return true;
    int left = remainingMs(end);
    if (left == 0) return false;
    readOutput(std::min(left, 20));
    pump();
  }
}

bool VtHarness::waitForText(int row, int col, std::string_view expected, milliseconds timeout) {
  return waitFor(
      [&] {
        std::string row_text = text(row, col);
        return row_text.compare(0, expected.size(), expected) == 0;
      },
      timeout);
}

bool VtHarness::waitForTextAnywhere(std::string_view expected, milliseconds timeout) {
  return waitFor([&] { return screenText().find(expected) != std::string::npos; }, timeout);
}

bool VtHarness::waitQuiet(milliseconds quiet, milliseconds timeout) {
  auto end = Clock::now() + timeout;
  auto last = Clock::now();
  for (;;) {
    if (readOutput(std::min(remainingMs(end), 10))) last = Clock::now();
    reap(false);
    if (Clock::now() - last >= quiet) return true;
    if (remainingMs(end) == 0) return false;
  }
}

bool VtHarness::waitExit(milliseconds timeout) {
  auto end = Clock::now() + timeout;
  for (;;) {
    pump();
    if (exited_) {
      // What it wrote on its way out is still to be read.
      while (readOutput(eof_ ? 0 : 20)) {
      }
      return true;
    }
    if (remainingMs(end) == 0) return false;
    readOutput(std::min(remainingMs(end), 10));
  }
}

std::string VtHarness::text(int row, int c1, int c2) const {
  if (c2 < 0) c2 = cols_;
  std::string out;
  for (int col = c1; col <= c2 && col <= cols_; ++col) {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
    if (c.chars[0] == static_cast<std::uint32_t>(-1)) continue;  // the right half of a wide glyph
    if (c.chars[0] == 0) {
      out += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) lk::appendUtf8(out, c.chars[i]);
  }
  return out;
}

std::string VtHarness::screenText() const {
  std::string out;
  for (int row = 1; row <= rows_; ++row) {
    if (row > 1) out += '\n';
    out += text(row);
  }
  return out;
}

CellView VtHarness::cell(int row, int col) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
  CellView v;
  v.text = text(row, col, col);
  v.bold = c.attrs.bold;
  v.blink = c.attrs.blink;
  v.reverse = c.attrs.reverse;
  v.underline = c.attrs.underline != 0;
  v.fgDefault = VTERM_COLOR_IS_DEFAULT_FG(&c.fg);
  v.bgDefault = VTERM_COLOR_IS_DEFAULT_BG(&c.bg);
  if (VTERM_COLOR_IS_INDEXED(&c.fg) && !v.fgDefault) v.fgIndex = c.fg.indexed.idx;
  if (VTERM_COLOR_IS_INDEXED(&c.bg) && !v.bgDefault) v.bgIndex = c.bg.indexed.idx;
  VTermColor fg = c.fg, bg = c.bg;
  vterm_screen_convert_color_to_rgb(screen_, &fg);
  vterm_screen_convert_color_to_rgb(screen_, &bg);
  v.fg = {fg.rgb.red, fg.rgb.green, fg.rgb.blue};
  v.bg = {bg.rgb.red, bg.rgb.green, bg.rgb.blue};
  // A colour sent as RGB is matched against the 16 palette colours.
  VTermState* state = vterm_obtain_state(vt_);
  auto paletteIndex = [&](const Rgb& rgb) {
    for (int i = 0; i < 16; ++i) {
      VTermColor p;
      vterm_state_get_palette_color(state, i, &p);
      vterm_state_convert_color_to_rgb(state, &p);
      if (Rgb{p.rgb.red, p.rgb.green, p.rgb.blue} == rgb) return i;
    }
    return -1;
  };
  if (VTERM_COLOR_IS_RGB(&c.fg) && !v.fgDefault) v.fgIndex = paletteIndex(v.fg);
  if (VTERM_COLOR_IS_RGB(&c.bg) && !v.bgDefault) v.bgIndex = paletteIndex(v.bg);
  return v;
}

int VtHarness::cgaForeground(int row, int col) const { return cgaFromAnsi(cell(row, col).fgIndex); }
int VtHarness::cgaBackground(int row, int col) const { return cgaFromAnsi(cell(row, col).bgIndex); }

std::pair<int, int> VtHarness::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row + 1, pos.col + 1};
}

void VtHarness::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(master_, TIOCSWINSZ, &ws);  // the kernel tells the program with SIGWINCH
}

void VtHarness::kill(int signal) {
  if (!exited_ && pid_ > 0) ::kill(pid_, signal);
}

void VtHarness::hangUp() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
  eof_ = true;
}

std::optional<int> VtHarness::exitCode() const {
  if (!exited_ || !WIFEXITED(status_)) return std::nullopt;
  return WEXITSTATUS(status_);
}

int VtHarness::exitSignal() const { return exited_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

bool VtHarness::lineMode() const {
  termios t{};
  if (master_ < 0) return false;
  // The two sides of a pseudo-terminal share one set of modes.
  if (::tcgetattr(master_, &t) != 0) return false;
  return (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
}

long VtHarness::cpuTicks() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name (field 2) may hold blanks; the fields after it are plain numbers.
  auto close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

}  // namespace lk::e2e
