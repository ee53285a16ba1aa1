#include "platform/FileJournal.h"

#include <fcntl.h>

#include <cstring>
#include <ostream>

namespace lk {

namespace {

std::string errorText(long long negativeErrno) { return std::strerror(static_cast<int>(-negativeErrno)); }

}  // namespace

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
std::string FileJournal::fileName() {
  int error = 0;
  const std::vector<std::string> names = files_.list(error);
  for (const std::string& n : names)
    if (n == journal::kFileName) return n;
  for (const std::string& n : names)
    if (journal::isJournalName(n)) return n;
  return std::string(journal::kFileName);
}

std::string FileJournal::append(const std::string& line) {
  const std::string name = fileName();
  // O_NONBLOCK: a FIFO of that name must not hold the test screen up.
  constexpr int kAppend = O_APPEND | O_NONBLOCK;
  std::string bytes;
  int fd = files_.open(name, O_WRONLY | O_CREAT | O_EXCL | kAppend, 0666);
  if (fd >= 0) {
    bytes = std::string(journal::headerLine()) + line;
  } else if (fd == -EEXIST) {
    // A link that another user planted would have the row appended wherever they chose, with our
    // rights: it is followed only when it is trusted, and the file it leads to is opened without
    // following a link that may have been put in its place since.
    const LinkWalk walk = followTrustedLinks(files_, name);
    if (!walk.refused.empty()) return shownName(walk.refused) + " is a link of another user's, not followed";
    // An empty file was emptied by hand, or another trainer has just made it and is writing its
    // header: either way it gets one, and the report passes over a second header.
    fd = files_.open(walk.path, O_RDWR | kAppend | O_NOFOLLOW, 0);
    bool empty = false;
    if (fd >= 0) {
      char c;
      empty = files_.read(fd, &c, 1) == 0;
    } else if (fd == -EACCES) {
      fd = files_.open(walk.path, O_WRONLY | kAppend | O_NOFOLLOW, 0);  // a file that may be written but not read
    }
    if (fd < 0) return errorText(fd);
    bytes = empty ? std::string(journal::headerLine()) + line : line;
  } else {
    return errorText(fd);
  }
  std::string why;
  const ssize_t written = files_.write(fd, bytes.data(), bytes.size());
  if (written < 0) {
    why = errorText(written);
  } else if (static_cast<std::size_t>(written) < bytes.size()) {
    // The disk filled up inside the row: end the piece's line, so that the next row starts on its own.
    files_.write(fd, "\r\n", 2);
    why = "only " + std::to_string(written) + " of " + std::to_string(bytes.size()) + " bytes written";
  }
  if (const int closed = files_.close(fd); closed < 0 && why.empty()) why = errorText(closed);
  return why;
}

}  // namespace lk
