#include "platform/FileReviewLog.h"

#include <fcntl.h>

#include <cstring>
#include <ostream>

#include "journal/Row.h"
#include "platform/RowFile.h"

namespace lk {

namespace {

std::string errorText(long long negativeErrno) { return rowFileError(negativeErrno); }

// Not through a link a pupil may have planted, and never waiting on a FIFO of that name.
constexpr int kSafe = O_NOFOLLOW | O_NONBLOCK;

}  // namespace

FileReviewLog::FileReviewLog(FileSystem& files, FileJournal::WallClock wallClock, std::string user, std::ostream& log)
    : files_(files), wall_clock_(std::move(wallClock)), user_(std::move(user)), log_(log) {}

void FileReviewLog::note(std::string_view what, const std::string& why) noexcept {
  try {
    log_ << "leksotron: " << what << " " << review::kLogName << (why.empty() ? "" : ": ") << why << std::endl;
  } catch (...) {
  }
}

void FileReviewLog::add(review::LogRow row) noexcept {
  try {
    const WallTime now = wall_clock_();
    row.time = journal::isoTime(now.seconds, now.utcOffset);
    row.user = user_;
    if (const std::string why = append(review::formatLogRow(row)); !why.empty())
      note("a review row was not written to", why);
  } catch (...) {
    note("a review row was not written to", "");
  }
}

std::string FileReviewLog::fileName() { return findRowFile(files_, {review::kLogName, review::isLogName}); }

// Never through a link: the review log is the trainer's own, and nobody has a reason to link it.
std::string FileReviewLog::append(const std::string& line) {
  return appendRow(files_, fileName(), review::logHeader(), line, Links::Never, CutRows::Ended);
}

ReviewPlan FileReviewLog::plan() noexcept {
  ReviewPlan p;
  try {
    const WallTime now = wall_clock_();
    p.today = review::localDay(now.seconds, now.utcOffset);
    review::Replay replay(user_);
    const int fd = files_.open(fileName(), O_RDONLY | kSafe, 0);
    if (fd < 0) {
      if (fd != -ENOENT) note("could not read", errorText(fd));
      return p;
    }
    FileInfo info;
    if (files_.fstat(fd, info) == 0 && info.type != FileType::Regular) {
      files_.close(fd);
      note("could not read", "it is not a regular file");
      return p;
    }
    std::string pending;
    std::vector<char> buf(65536);
    for (;;) {
      const ssize_t r = files_.read(fd, buf.data(), buf.size());
      if (r < 0) {
        note("could not read all of", errorText(r));
        break;
      }
      if (r == 0) break;
      std::string_view bytes(buf.data(), static_cast<std::size_t>(r));
      while (!bytes.empty()) {
        const std::size_t nl = bytes.find('\n');
        std::string_view piece = bytes.substr(0, nl);
        // A line longer than any row is damage; keep only enough of it to see that.
        if (pending.size() < 8192) pending.append(piece.substr(0, 8192 - pending.size()));
        if (nl == std::string_view::npos) break;
        std::string_view whole = pending;
        if (!whole.empty() && whole.back() == '\r') whole.remove_suffix(1);
        replay.feed(whole);
        pending.clear();
        bytes.remove_prefix(nl + 1);
      }
    }
    files_.close(fd);
    // A last line without its line end is a row cut short by a kill: it is damage, like any other.
    if (!pending.empty()) replay.feed(std::string_view(pending));
    if (replay.damaged() > 0) note("passed over damaged rows of", std::to_string(replay.damaged()));
    p.due = replay.due(p.today);
    if (p.due.empty()) p.next = replay.nextDue(p.today);
  } catch (...) {
    note("could not read", "out of memory");
    p.due.clear();
  }
  return p;
}

}  // namespace lk
