// A program in a pseudo-terminal whose output is kept byte for byte, besides being shown by a
// terminal emulator (libvterm) for reading the screen: what a data file could make the program send
// to the terminal is only visible in the raw bytes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace lk::reliability {

using std::chrono::milliseconds;

struct RawLaunch {
  std::string program;
  std::vector<std::string> args;
  std::string workdir;
  std::vector<std::pair<std::string, std::string>> env;  // on top of TERM, LANG, LC_ALL
  int rows = 25;
  int cols = 80;
};

class RawTerminal {
 public:
  explicit RawTerminal(const RawLaunch& launch);
  ~RawTerminal();  // a program still running is killed
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  void send(std::string_view bytes);
  bool waitFor(const std::function<bool()>& condition, milliseconds timeout = milliseconds(8000));
  bool waitForText(std::string_view utf8, milliseconds timeout = milliseconds(8000));
  // Until nothing has come for `quiet`.
  void waitQuiet(milliseconds quiet = milliseconds(200));
  bool waitExit(milliseconds timeout = milliseconds(8000));

  const std::string& raw() const { return raw_; }
  std::string text(int row, int c1 = 1, int c2 = -1) const;  // UTF-8, as shown
  std::string screenText() const;
  void resize(int rows, int cols);
  void kill(int signal);
  // Closes the terminal, as when its window is closed: the program gets a hang-up.
  void hangUp();
  pid_t pid() const { return pid_; }
  bool exited() const { return exited_; }
  std::optional<int> exitCode() const;
  int exitSignal() const;
  // The line discipline echoes and waits for whole lines again, as a shell wants it.
  bool lineMode() const;

 private:
  bool read(int timeout_ms);
  void reap(bool block);

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  int rows_, cols_;
  bool exited_ = false;
  bool eof_ = false;
  int status_ = 0;
  std::string raw_;
};

// The first thing in terminal output that no full-screen program of ours sends, described, or
// nothing: control bytes outside escape sequences (other than CR, LF, BS, TAB, SO and SI), the
// string commands OSC, DCS, APC, PM and SOS (window titles, clipboard, ...), C1 controls, and bytes
// that are not UTF-8.
std::optional<std::string> unsafeOutput(std::string_view raw);

}  // namespace lk::reliability
