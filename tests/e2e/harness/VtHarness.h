// Runs a real program in a pseudo-terminal and reads what it shows through a terminal emulator
// (libvterm): characters, colours, blink, cursor. Everything happens on the caller's thread: the
// program's output is taken in while a test waits (waitFor, waitQuiet, waitExit).
//
// Rows and columns are 1-based, as on the program's screen.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "harness/PtySpawn.h"

struct VTerm;
struct VTermScreen;

namespace lk::e2e {

using std::chrono::milliseconds;

// Key sequences as a terminal sends them (xterm).
namespace key {
inline constexpr std::string_view F1 = "\x1bOP";
inline constexpr std::string_view F2 = "\x1bOQ";
inline constexpr std::string_view F3 = "\x1bOR";
inline constexpr std::string_view Up = "\x1b[A";
inline constexpr std::string_view Down = "\x1b[B";
inline constexpr std::string_view Right = "\x1b[C";
inline constexpr std::string_view Left = "\x1b[D";
inline constexpr std::string_view Home = "\x1b[H";
inline constexpr std::string_view End = "\x1b[F";
inline constexpr std::string_view PgUp = "\x1b[5~";
inline constexpr std::string_view PgDn = "\x1b[6~";
inline constexpr std::string_view Enter = "\r";
inline constexpr std::string_view Esc = "\x1b";
inline constexpr std::string_view Backspace = "\x7f";
inline constexpr std::string_view Tab = "\t";
}  // namespace key

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct CellView {
  std::string text;  // UTF-8; a blank for an empty cell
  int fgIndex = -1;  // palette index, -1 when the colour is the terminal's default or RGB
  int bgIndex = -1;
  bool fgDefault = false;
  bool bgDefault = false;
  Rgb fg, bg;  // always filled
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
};

class VtHarness {
 public:
  // Starts the program in a new pseudo-terminal of the given size (see spawnInPty).
  explicit VtHarness(const Launch& launch);
  ~VtHarness();  // a program still running is killed
  VtHarness(const VtHarness&) = delete;
  VtHarness& operator=(const VtHarness&) = delete;

  // Input, as typed.
  void sendKeys(std::string_view bytes);
  void sendText(std::string_view utf8) { sendKeys(utf8); }

  // Waiting. Each takes in the program's output while it waits; false on timeout.
  bool waitFor(const std::function<bool()>& condition, milliseconds timeout = milliseconds(5000));
  bool waitForText(int row, int col, std::string_view text, milliseconds timeout = milliseconds(5000));
  bool waitForTextAnywhere(std::string_view text, milliseconds timeout = milliseconds(5000));
  // Until the program has written nothing for `quiet` (or the timeout passes).
  bool waitQuiet(milliseconds quiet = milliseconds(150), milliseconds timeout = milliseconds(5000));
  bool waitExit(milliseconds timeout = milliseconds(5000));
  // Takes in what has arrived, without waiting.
  void pump();

  // Reading the screen.
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  std::string text(int row, int c1 = 1, int c2 = -1) const;  // c2 -1: to the last column
  std::string screenText() const;                            // all rows, joined by '\n'
  CellView cell(int row, int col) const;
  // The CGA colour (0..15) the program asked for: the terminal's 16 palette colours in ANSI order
  // turned back into CGA order (red and blue swapped). -1 when the cell has no palette colour.
  int cgaForeground(int row, int col) const;
  int cgaBackground(int row, int col) const;
  bool blink(int row, int col) const { return cell(row, col).blink; }
  bool bold(int row, int col) const { return cell(row, col).bold; }
  std::pair<int, int> cursor() const;  // row, column
  bool cursorVisible() const { return cursor_visible_; }
  int cursorShape() const { return cursor_shape_; }  // VTERM_PROP_CURSORSHAPE_* (1 block, 2 underline)
  bool cursorBlinking() const { return cursor_blink_; }
  bool altScreen() const { return alt_screen_; }
  // The window title the program set (OSC 0 or 2), and how many times it set one.
  const std::string& title() const { return title_; }
  int titleChanges() const { return title_changes_; }
  // The terminal's line discipline echoes and reads whole lines (as a shell wants it), rather than
  // passing each key on at once (as a full-screen program sets it).
  bool lineMode() const;
  std::size_t bytesReceived() const { return raw_.size(); }
  // Every byte the program has sent so far, as it came (answers of the terminal not included).
  const std::string& rawOutput() const { return raw_; }

  // The terminal's size changes (the program gets SIGWINCH).
  void resize(int rows, int cols);

  // The program.
  pid_t pid() const { return pid_; }
  void kill(int signal);
  // Closes the terminal, as when its window is closed (the program gets SIGHUP). The screen stays
  // readable as it was.
  void hangUp();
  bool exited() const { return exited_; }
  std::optional<int> exitCode() const;  // the exit status, when it ended by exit
  int exitSignal() const;               // the signal that ended it, 0 when none did
  // CPU time used so far (user + system), in clock ticks of /proc.
  long cpuTicks() const;

  // Keeps libvterm's callbacks in plain functions.
  struct Callbacks;

 private:
  bool readOutput(int timeout_ms);
  void reap(bool block);

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  int rows_ = 25;
  int cols_ = 80;
  bool exited_ = false;
  int status_ = 0;
  bool eof_ = false;
  bool cursor_visible_ = true;
  bool cursor_blink_ = true;
  bool alt_screen_ = false;
  std::string title_;
  int title_changes_ = 0;
  int cursor_shape_ = 1;
  std::string raw_;
};

// The CGA colour for a palette index 0..15 (ANSI order), -1 for other indices.
int cgaFromAnsi(int index);

}  // namespace lk::e2e
