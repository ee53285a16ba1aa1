// The journal as the file WYNIKI.CSV in the directory of the data files, written through the
// system-call seam. Several trainers may share one class folder: every row reaches the file in one
// appending write, so rows never mix, and a new file gets its header in the same write as its first row.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Journal.h"

namespace lk {

// A moment of the wall clock: seconds since 1970 UTC, and the local offset east of UTC.
struct WallTime {
  std::int64_t seconds = 0;
  int utcOffset = 0;
};

class FileJournal : public Journal {
 public:
  using WallClock = std::function<WallTime()>;
  // Problems go to `log` as one line each.
  FileJournal(FileSystem& files, WallClock wallClock, std::string user, std::ostream& log);
  void add(journal::Row row) noexcept override;

 private:
  // Empty when the line is in the file, else why not.
  std::string append(const std::string& line);

  FileSystem& files_;
  WallClock wall_clock_;
  std::string user_;
  std::ostream& log_;
};

}  // namespace lk
