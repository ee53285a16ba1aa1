#include "report/ReviewPart.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <ostream>

#include "locale/Messages.h"
#include "report/Report.h"
#include "review/Summary.h"

namespace lk::report {

using namespace lk::review;

namespace {

std::string joined(const std::string& dir, std::string_view name) {
  return dir.empty() || dir.back() == '/' ? dir + std::string(name) : dir + "/" + std::string(name);
}

std::string logPath(const std::string& dir) {
  struct stat st {};
  if (::lstat(joined(dir, kLogName).c_str(), &st) == 0) return joined(dir, kLogName);
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      if (isLogName(e->d_name)) {
        std::string found = joined(dir, e->d_name);
        ::closedir(d);
        return found;
      }
    }
    ::closedir(d);
  }
  return joined(dir, kLogName);
}

long long today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return localDay(static_cast<long long>(now), static_cast<int>(local.tm_gmtoff));
}

}  // namespace

std::optional<review::ReviewSummary> readReviewSummary(const std::string& dir, std::ostream& problems) {
  const std::string path = logPath(dir);
  // Not through a link, and never waiting on a FIFO: the log is written by every pupil of the class.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    if (errno != ENOENT)
      problems << "\nleksotron --wyniki: " << fill(tr("cannot read {1}: {2}"), {visible(path), std::strerror(errno)})
               << "\n";
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    problems << "\nleksotron --wyniki: "
             << fill(tr("cannot read {1}: {2}"), {visible(path), tr("it is not a regular file")}) << "\n";
    ::close(fd);
    return std::nullopt;
  }
  SummaryBuilder builder;
  char buf[65536];
  for (;;) {
    const ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    builder.feed(std::string_view(buf, static_cast<std::size_t>(r)));
  }
  ::close(fd);
  return builder.finish(today());
}

// The summary as the text report prints it, after the results journal's part. Every name and word
// has its control characters shown as \xNN or \uNNNN, never sent to the terminal.
void writeSummary(const review::ReviewSummary& summary, std::ostream& out) {
  out << "\nPowtórka błędów (" << review::kLogName << ")\n";
  if (summary.pupils.empty()) out << "  Nikt jeszcze nie ma wyrazów do powtórki.\n";
  for (const review::PupilSummary& p : summary.pupils) {
    out << "  " << visible(p.user) << ": do powtórki dziś " << p.dueToday << ", opanowane " << p.learnt << " z "
        << p.items << "\n";
    if (p.missed.empty()) continue;
    out << "    najczęściej mylone:";
    bool first = true;
    for (const review::MissedWord& m : p.missed) {
      out << (first ? " " : ", ") << visible(m.word) << " (" << m.misses << ")";
      first = false;
    }
    out << "\n";
  }
  if (summary.damaged > 0) out << "  Pominięto uszkodzone wiersze: " << summary.damaged << ".\n";
  if (summary.leftOut > 0)
    out << "  Pominięto wiersze rzadkich wyrazów (za dużo wyrazów): " << summary.leftOut << ".\n";
}

void printReviewPart(const std::string& dir, std::ostream& out) {
  if (const auto summary = readReviewSummary(dir, out)) writeSummary(*summary, out);
}

}  // namespace lk::report
