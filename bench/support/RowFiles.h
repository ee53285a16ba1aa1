// What the benchmarks of the files that trainers append rows to (the results journal, the review
// log) stand on: the sizes they are measured at, a scratch folder holding the file, output that goes
// nowhere, and a wall clock that stands still.
#pragma once

#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>
#include <string>

#include "platform/FileJournal.h"
#include "platform/backends/PosixFileSystem.h"
#include "support/SampleCollection.h"

namespace lkbench {

// Output that goes nowhere, as to /dev/null: the program's own work is measured, not a terminal's.
class NullStream : public std::ostream {
 public:
  NullStream() : std::ostream(&nothing_) {}

 private:
  class Nothing : public std::streambuf {
   protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  };
  Nothing nothing_;
};

// 1,000, 10,000 and 100,000 rows, each timed in real milliseconds, and how the time grows with them.
inline void rowCounts(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->UseRealTime()->Unit(benchmark::kMillisecond);
}

// A scratch folder holding one file of rows, the file system over it and a stream for its errors:
// what an appending file of the program is opened on.
struct RowFileFolder {
  RowFileFolder(const std::string& name, const std::string& bytes) : dir(scratchBase()), files(dir.path().string()) {
    writeFile(dir / name, bytes);
  }
  ScratchDir dir;
  lk::PosixFileSystem files;
  NullStream errors;
};

// A wall clock that stands at `seconds` since 1970, `offset` seconds east of UTC.
inline auto standingClock(long long seconds, int offset) {
  return [=] { return lk::WallTime{seconds, offset}; };
}

}  // namespace lkbench
