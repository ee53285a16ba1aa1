#include "RawTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace lk::reliability {
namespace {

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point end) {
  auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

void appendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string at(std::size_t i, const char* what) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s at byte %zu", what, i);
  return buf;
}

}  // namespace

RawTerminal::RawTerminal(const RawLaunch& launch) : rows_(launch.rows), cols_(launch.cols) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = name == "TERM" || name == "LANG" || name == "LC_ALL" || name == "LINES" || name == "COLUMNS";
    for (const auto& [k, v] : launch.env) replaced = replaced || name == k;
    if (!replaced) env.emplace_back(entry);
  }
  env.emplace_back("TERM=xterm-256color");
  env.emplace_back("LANG=C.UTF-8");
  env.emplace_back("LC_ALL=C.UTF-8");
  for (const auto& [k, v] : launch.env) env.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args{launch.program};
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (pid_ == 0) {
    if (!launch.workdir.empty() && ::chdir(launch.workdir.c_str()) != 0) ::_exit(126);
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
}

RawTerminal::~RawTerminal() {
  if (!exited_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    reap(true);
  }
  if (master_ >= 0) ::close(master_);
  vterm_free(vt_);
}

void RawTerminal::send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t w = ::write(master_, bytes.data(), bytes.size());
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        read(10);
        continue;
      }
      throw std::runtime_error(std::string("writing keys: ") + std::strerror(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(w));
  }
}

bool RawTerminal::read(int timeout_ms) {
  if (eof_) {
    if (timeout_ms > 0) ::poll(nullptr, 0, std::min(timeout_ms, 10));
    return false;
  }
  pollfd pfd{master_, POLLIN, 0};
  if (::poll(&pfd, 1, timeout_ms) <= 0) return false;
  bool got = false;
  char buf[8192];
  for (;;) {
    ssize_t r = ::read(master_, buf, sizeof buf);
    if (r > 0) {
      raw_.append(buf, static_cast<std::size_t>(r));
      vterm_input_write(vt_, buf, static_cast<std::size_t>(r));
      got = true;
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno == EAGAIN) break;
    eof_ = true;
    break;
  }
  return got;
}

void RawTerminal::reap(bool block) {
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

bool RawTerminal::waitFor(const std::function<bool()>& condition, milliseconds timeout) {
  auto end = Clock::now() + timeout;
  for (;;) {
    while (read(0)) {
    }
    reap(false);
    if (condition()) return true;
    if (msLeft(end) == 0) return false;
    read(std::min(msLeft(end), 20));
  }
}

bool RawTerminal::waitForText(std::string_view utf8, milliseconds timeout) {
  return waitFor([&] { return screenText().find(utf8) != std::string::npos; }, timeout);
}

void RawTerminal::waitQuiet(milliseconds quiet) {
  auto last = Clock::now();
  auto end = last + milliseconds(5000);
  while (Clock::now() - last < quiet && Clock::now() < end)
    if (read(10)) last = Clock::now();
}

bool RawTerminal::waitExit(milliseconds timeout) {
  auto end = Clock::now() + timeout;
  for (;;) {
    reap(false);
    if (exited_) {
      while (read(eof_ ? 0 : 20)) {
      }
      return true;
    }
    if (msLeft(end) == 0) return false;
    read(std::min(msLeft(end), 10));
  }
}

std::string RawTerminal::text(int row, int c1, int c2) const {
  if (c2 < 0) c2 = cols_;
  std::string out;
  for (int col = c1; col <= c2 && col <= cols_; ++col) {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
    if (c.chars[0] == static_cast<std::uint32_t>(-1)) continue;
    if (c.chars[0] == 0) {
      out += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) appendUtf8(out, c.chars[i]);
  }
  return out;
}

std::string RawTerminal::screenText() const {
  std::string out;
  for (int row = 1; row <= rows_; ++row) {
    if (row > 1) out += '\n';
    out += text(row);
  }
  return out;
}

void RawTerminal::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(master_, TIOCSWINSZ, &ws);  // the program's process group gets SIGWINCH
}

void RawTerminal::hangUp() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
  eof_ = true;
}

void RawTerminal::kill(int signal) {
  if (!exited_ && pid_ > 0) ::kill(pid_, signal);
}

std::optional<int> RawTerminal::exitCode() const {
  if (!exited_ || !WIFEXITED(status_)) return std::nullopt;
  return WEXITSTATUS(status_);
}

int RawTerminal::exitSignal() const { return exited_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

bool RawTerminal::lineMode() const {
  termios t{};
  if (::tcgetattr(master_, &t) != 0) return false;
  return (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
}

std::optional<std::string> unsafeOutput(std::string_view raw) {
  std::size_t i = 0;
  const std::size_t n = raw.size();
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(raw[k]); };
  while (i < n) {
    const unsigned char b = byte(i);
    if (b == 0x1b) {
      if (i + 1 >= n) return at(i, "a lone ESC at the end");
      const unsigned char k = byte(i + 1);
      if (k == '[') {  // CSI: parameters, intermediates, one final byte
        std::size_t j = i + 2;
        while (j < n && byte(j) >= 0x30 && byte(j) <= 0x3f) ++j;
        while (j < n && byte(j) >= 0x20 && byte(j) <= 0x2f) ++j;
        if (j >= n || byte(j) < 0x40 || byte(j) > 0x7e) return at(i, "a broken control sequence");
        i = j + 1;
        continue;
      }
      if (k == ']' || k == 'P' || k == '_' || k == '^' || k == 'X') return at(i, "a string command (OSC, DCS, ...)");
      if (k == '(' || k == ')' || k == '*' || k == '+') {  // a character set for G0..G3
        if (i + 2 >= n) return at(i, "a cut character set choice");
        i += 3;
        continue;
      }
      if (k >= 0x30 && k <= 0x7e) {  // ESC 7, ESC 8, ESC =, ESC >, ESC M, ...
        i += 2;
        continue;
      }
      return at(i, "an ESC followed by a control byte");
    }
    if (b < 0x20 || b == 0x7f) {
      if (b == '\r' || b == '\n' || b == '\b' || b == '\t' || b == 0x0e || b == 0x0f) {
        ++i;
        continue;
      }
      char what[48];
      std::snprintf(what, sizeof what, "control byte %d", b);
      return at(i, what);
    }
    if (b < 0x80) {
      ++i;
      continue;
    }
    // UTF-8: a lead byte and its continuation bytes, never a C1 control.
    const int extra = b >= 0xf5 ? -1 : b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : b >= 0xc2 ? 1 : -1;
    if (extra < 0) return at(i, "a byte that is not UTF-8");
    if (i + static_cast<std::size_t>(extra) >= n) return at(i, "a cut UTF-8 sequence");
    std::uint32_t c = b & (0x3f >> extra);
    for (int e = 1; e <= extra; ++e) {
      const unsigned char cb = byte(i + static_cast<std::size_t>(e));
      if ((cb & 0xc0) != 0x80) return at(i, "a byte that is not UTF-8");
      c = (c << 6) | (cb & 0x3f);
    }
    if (c >= 0x80 && c <= 0x9f) return at(i, "a C1 control character");
    i += static_cast<std::size_t>(extra) + 1;
  }
  return std::nullopt;
}

}  // namespace lk::reliability
