// While the terminal is the program's, what libraries print on descriptor 2 goes to a log of the run
// ($XDG_STATE_HOME/leksotron/stderr.log) instead of landing on the screen.
#pragma once

namespace lk {

// fd 2 is the terminal: from now on it is the log (or /dev/null when there is no log).
void routeStderrAway();
// fd 2 back to the terminal for a while (the command shell's), and to the log again.
void stderrToTerminal();
void stderrToLog();
// fd 2 back to the terminal for good; the log is closed.
void releaseStderr();
// The terminal's own fd 2 while fd 2 goes to the log, -1 otherwise. Safe in a signal handler.
int terminalStderr();

}  // namespace lk
