#include "platform/FileJournal.h"

#include <ostream>

#include "platform/RowFile.h"

namespace lk {

FileJournal::FileJournal(FileSystem& files, WallClock wallClock, std::string user, std::ostream& log)
    : files_(files), wall_clock_(std::move(wallClock)), user_(std::move(user)), log_(log) {}

void FileJournal::add(journal::Row row) noexcept {
  try {
    const WallTime now = wall_clock_();
    row.time = journal::isoTime(now.seconds, now.utcOffset);
    row.user = user_;
    if (const std::string why = append(journal::formatRow(row)); !why.empty())
      log_ << "leksotron: a test result was not written to " << journal::kFileName << ": " << why << std::endl;
  } catch (...) {
    // Out of memory, most likely; the pupil's screen goes on all the same.
    try {
      log_ << "leksotron: a test result was not written to " << journal::kFileName << std::endl;
    } catch (...) {
    }
  }
}

// The data files' names are matched without regard to case, and so is the journal's: a class folder
// copied from a system that ignores case keeps one journal.
std::string FileJournal::append(const std::string& line) {
  const std::string name = findRowFile(files_, {journal::kFileName, journal::isJournalName});
  return appendRow(files_, name, journal::headerLine(), line, Links::Trusted, CutRows::Left);
}

}  // namespace lk
