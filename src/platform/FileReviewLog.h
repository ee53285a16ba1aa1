// The review log as the file POWTORKA.CSV in the directory of the data files, written through the
// system-call seam as the results journal is: every row in one appending write (so rows of trainers
// sharing a class folder never mix, and need no lock), a new file's header in the same write as its
// first row, never through a symbolic link, never waiting on a FIFO.
#pragma once

#include <iosfwd>
#include <string>

#include "platform/FileJournal.h"
#include "platform/FileSystem.h"
#include "platform/ReviewLog.h"

namespace lk {

class FileReviewLog : public ReviewLog {
 public:
  // Problems go to `log` as one line each.
  FileReviewLog(FileSystem& files, FileJournal::WallClock wallClock, std::string user, std::ostream& log);
  void add(review::LogRow row) noexcept override;
  ReviewPlan plan() noexcept override;

 private:
  std::string append(const std::string& line);
  std::string fileName();
  void note(std::string_view what, const std::string& why) noexcept;

  FileSystem& files_;
  FileJournal::WallClock wall_clock_;
  std::string user_;
  std::ostream& log_;
};

}  // namespace lk
