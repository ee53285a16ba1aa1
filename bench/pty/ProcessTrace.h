// What a running process has loaded and which system calls it makes, seen from outside: the shared
// libraries in its memory map, and the system calls of every thread under strace.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>

#include "pty/PtyProcess.h"

namespace lkbench {

// The shared libraries mapped into the process: the distinct files of /proc/<pid>/maps whose name
// has ".so" in it (the dynamic loader counts, the vDSO and the executable do not). -1 when the map
// cannot be read.
int sharedLibraries(pid_t pid);

// A program run under strace, which writes one file per thread with the wall-clock time of every
// call, so that the calls of a stretch of the run can be counted afterwards. (strace attached to a
// process already running lost its tracees' events on this machine; started with the program, it
// does not.)
class SyscallTrace {
 public:
  SyscallTrace();   // a fresh directory for strace's files
  ~SyscallTrace();  // removes it
  SyscallTrace(const SyscallTrace&) = delete;
  SyscallTrace& operator=(const SyscallTrace&) = delete;

  // `spawn` changed to start its program under strace.
  Spawn wrap(Spawn spawn) const;

  // The calls of each thread made between the two moments (CLOCK_REALTIME nanoseconds), by thread
  // id, and the id of the thread that started the program (its file begins with the execve).
  struct Counts {
    std::map<pid_t, long> byThread;
    pid_t mainThread = -1;
  };
  Counts count(Nanos from, Nanos to) const;

  static bool available();
  static Nanos wallNow();

 private:
  std::string dir_;
};

}  // namespace lkbench
