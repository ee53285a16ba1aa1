// The real terminal: the screen is shown through ncursesw and the keys come from it.
//
// Only one exists at a time, because it owns the process's terminal and its signals: SIGTERM, SIGHUP
// and SIGINT make the next wait end the program (exit code 128 + the signal number), and a crash or
// any other signal whose default is to end the process (SIGSEGV, SIGABRT, SIGQUIT, SIGPIPE, SIGXFSZ,
// SIGUSR1, ...) puts the terminal back in its normal state before the process dies. A SIGTSTP from
// outside gives the terminal back to the shell while the process is stopped; continued, the program
// takes it again and draws every cell. While it lives, file descriptor 2 goes to a log file, so
// that what libraries print there never lands on the screen.
//
// The terminal layer keeps two keys for itself: Ctrl-L draws everything again, and Ctrl-C ends the
// program while the window is too small to show the screen. A terminal sends Alt with a letter or a
// digit as ESC and the key at once; that pair is read as the PC's extended key for it.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/Terminal.h"
#include "platform/backends/TerminalKeys.h"

namespace lk {

// The terminal cannot be taken over (no terminal on standard input and output, an unknown TERM).
// `why` tells the reason to a caller that words it in the user's language; what() is its English.
struct TerminalUnavailable : std::runtime_error {
  enum class Why { InUse, NotATerminal, Locale, NoSignalPipe, UnknownType, NoCursorAddressing };
  TerminalUnavailable(Why reason, const std::string& english) : std::runtime_error(english), why(reason) {}
  Why why;
};

class CursesTerminal : public Terminal {
 public:
  CursesTerminal();
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  void present(const Screen& screen) override;
  std::optional<Key> waitInput(Nanos deadline) override;
  void waitWithoutKeys(Nanos deadline) override;
  bool keysWaiting() override;
  // The command shell runs below the screen's last picture (the shell banner), on the same screen,
  // with the terminal in its normal modes; resume takes the terminal back whatever the programs run
  // in the shell left it in (the normal screen, other modes, another size) and redraws every cell.
  void suspend() override;
  void resume() override;

  // Puts the terminal back in its normal state at once; the destructor does it too.
  void restore();

 private:
  enum class CursorStyle { Block, Underline };

  bool tooSmall() const;
  void redrawAll();
  void drawCell(int row, int col, const Cell& cell);
  void showNotice();
  void placeCursor(const CursorState& cursor);
  void sendCursorStyle(CursorStyle style);
  void onResize();
  bool takeNewSize();
  void repaint();
  void checkSignals();
  bool readWaitingBytes();
  std::optional<Key> readReadyKey();
  short pairFor(int cursesFg, int cursesBg);

  bool active_ = false;
  bool suspended_ = false;
  bool notice_shown_ = false;
  bool full_redraw_ = true;
  bool colours_ = false;
  bool bright_colours_ = false;
  int top_ = 0;  // where the 80x25 screen starts in a larger window (rows and columns before it)
  int left_ = 0;
  bool hung_up_ = false;      // the terminal has gone: a read found its end
  bool drained_ = false;      // the last read took all the terminal held
  bool just_waited_ = false;  // the last call was a wait that gave a key from a read that took all
  KeyDecoder decoder_;
  std::optional<Screen> shown_;  // the last screen presented, as the terminal shows it
  const Screen* shown_from_ = nullptr;
  std::uint64_t shown_revision_ = 0;
  std::optional<bool> cursor_visible_;       // as last sent
  std::optional<CursorStyle> cursor_style_;  // as last sent
  std::uint8_t pair_ready_[256 / 8] = {};    // pairs already initialised
  std::string set_style_;                    // terminfo Ss (empty: the terminal has no cursor styles)
  std::string reset_style_;                  // terminfo Se, else style 0
  std::string modes_off_;                    // the modes a program in the shell may leave on, off
};

}  // namespace lk
