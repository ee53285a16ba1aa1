// A program in a pseudo-terminal, driven the way a user drives it: keys go in, and every piece of
// output is taken in with the moment it arrived, so that a figure can say when the screen change
// began, when it was complete and how many bytes it took. A terminal emulator (libvterm) keeps the
// picture, so a run can wait for what the user would see rather than sleep for a guessed time.
//
// Everything happens on the caller's thread; output is only read while the caller waits.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace lkbench {

using Nanos = std::int64_t;

// The monotonic clock, in nanoseconds.
Nanos monoNow();
inline double toMs(Nanos n) { return static_cast<double>(n) / 1e6; }
inline Nanos fromSeconds(double s) { return static_cast<Nanos>(s * 1e9); }

struct Spawn {
  std::string program;
  std::vector<std::string> args;
  std::string workdir;                                   // empty: the caller's
  std::vector<std::pair<std::string, std::string>> env;  // on top of TERM, LANG and LC_ALL
  int rows = 25;
  int cols = 80;
};

// One read from the terminal: when it arrived and how many bytes it held.
struct Chunk {
  Nanos at = 0;
  std::size_t bytes = 0;
};

class PtyProcess {
 public:
  // Starts the program. TERM=xterm-256color and LANG=LC_ALL=C.UTF-8; LINES and COLUMNS are removed.
  explicit PtyProcess(const Spawn& spawn);
  ~PtyProcess();  // a program still running is killed and reaped
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  pid_t pid() const { return pid_; }
  Nanos startedAt() const { return started_; }  // just before the fork

  // Writes to the program's terminal; returns the moment the write was done.
  Nanos send(std::string_view bytes);

  // Takes in output until some has come or the deadline has passed; false once the program has
  // closed its terminal.
  bool pumpUntil(Nanos deadline);
  // Takes in output for the whole time (or until the program closes its terminal).
  void pumpFor(double seconds) {
    const Nanos until = monoNow() + fromSeconds(seconds);
    while (monoNow() < until && pumpUntil(until)) {
    }
  }
  bool waitFor(const std::function<bool()>& condition, double timeoutSeconds = 10);
  // Some row shows the text; row 0: any row.
  bool waitText(int row, std::string_view text, double timeoutSeconds = 10);
  // Until nothing has arrived for `quiet` seconds (or the timeout passes).
  void settle(double quiet = 0.2, double timeoutSeconds = 10);
  // Until the program has closed its terminal.
  bool waitEnd(double timeoutSeconds = 10);
  bool ended() const { return eof_; }
  Nanos endedAt() const { return eof_at_; }  // when the end of output was seen

  const std::vector<Chunk>& chunks() const { return chunks_; }
  std::size_t bytes() const { return bytes_; }
  Nanos lastOutputAt() const { return chunks_.empty() ? -1 : chunks_.back().at; }

  // The picture: a row's text as UTF-8 (1-based), or the whole screen.
  std::string row(int r) const;
  bool shows(std::string_view text) const;
  std::string screenText() const;

  // The terminal's window changes size (the program gets SIGWINCH when it differs).
  Nanos resize(int rows, int cols);  // returns when it was done
  void signal(int sig);

  // Keeps libvterm's reply callback in a plain function.
  static void replyToProgram(const char* bytes, std::size_t len, void* self);

 private:
  void takeIn(const char* data, std::size_t n, Nanos at);
  void reap();

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  bool eof_ = false;
  Nanos eof_at_ = -1;
  int rows_ = 25;
  int cols_ = 80;
  Nanos started_ = 0;
  std::vector<Chunk> chunks_;
  std::size_t bytes_ = 0;
};

// The answer of the program to some keys.
struct Response {
  Nanos firstByte = -1;  // from the key's write to the first byte of output; -1: none came
  Nanos complete = -1;   // to the last byte before the output went quiet
  std::size_t bytes = 0;
};

// Does something to the program (a key, a resize) and takes in what follows: the first byte within
// `firstTimeout`, then everything until `quiet` seconds pass without output. `act` returns the moment
// it was done.
Response respondTo(PtyProcess& p, const std::function<Nanos()>& act, double firstTimeout = 1.0, double quiet = 0.1);
// The same for keys sent.
Response respond(PtyProcess& p, std::string_view keys, double firstTimeout = 1.0, double quiet = 0.1);

// What the kernel knows of a process (all its threads).
struct ProcSample {
  Nanos wall = 0;
  long long cpuTicks = 0;  // utime + stime of /proc/<pid>/stat, in clock ticks
  long long runNs = 0;     // time on a CPU, summed over /proc/<pid>/task/*/schedstat
  long long switches = 0;  // voluntary + involuntary context switches of all threads: its wake-ups
  int threads = 0;
};
ProcSample sampleProcess(pid_t pid);
// A field of /proc/<pid>/status in kB (VmHWM, VmRSS), -1 when missing.
long statusKb(pid_t pid, std::string_view field);

struct CpuUse {
  double seconds = 0;
  double tickPercent = 0;  // of one core, from the clock ticks (10 ms grain)
  double runPercent = 0;   // of one core, from the scheduler's nanoseconds
  double wakeupsPerSecond = 0;
  int threads = 0;
};
// The CPU the program uses over `seconds` while its terminal is read (so it never blocks on output),
// counting every thread that ran in the window, including those that ended in it (sampled every 20 ms).
CpuUse measureIdle(PtyProcess& p, double seconds);

}  // namespace lkbench
