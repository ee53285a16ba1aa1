// The signals of a program that owns its terminal. SIGTERM, SIGHUP and SIGINT are noted and wake the
// next wait, which ends the program; the same signal again before that wait ends it at once (it is
// busy elsewhere, waiting for a lock, say). A crash or any other signal whose default is to end the
// process puts the terminal back in its normal state before the process dies. SIGWINCH is noted for
// the next wait. SIGTSTP gives the terminal back while the process is stopped. Everything a handler touches is plain
// data, set up before the handlers are installed and torn down after they are removed.
#pragma once

#include <cstddef>
#include <string_view>

namespace lk {

// Before ncurses starts: notes the terminal's modes and the signals' actions as the program found
// them, and opens the pipe through which a handler wakes a wait. False when there is no pipe.
bool openSignalPipe();
void closeSignalPipe();
// The end of the pipe that a wait watches; drainWakePipe empties it.
int signalPipe();
void drainWakePipe();

// After ncurses has set its own: ours take over. `restore` is what puts the terminal back (normal
// screen, attributes, cursor, keypad), written by a handler as it is; `takeBack` what takes it
// again after a stop (the alternate screen, the keypad), in the modes the terminal has now.
void takeSignals(std::string_view restore, std::string_view takeBack);
// The end, crash and deadly signals get their actions from before; then those ncurses took.
void giveBackEndingSignals();
void giveBackCursesSignals();

// The end signal that came (0: none).
int endSignal();
// Whether the window's size may have changed since the last call (the pipe is emptied then).
bool takeResize();
void forgetResize();
// Whether the process was stopped and continued since the last call: the terminal needs every cell.
bool takeContinued();

// Puts the terminal back at once. Async-signal-safe: only write, tcsetattr and dup2.
void restoreTerminalNow();
// Writes the whole of it, taking up writes that a signal cut short; gives up on an error.
void writeAll(int fd, const char* p, std::size_t n);

}  // namespace lk
