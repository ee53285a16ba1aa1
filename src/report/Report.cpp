// `leksotron --wyniki`: its arguments, the journal read as a stream, and the writer chosen.
#include "report/Report.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "locale/Messages.h"
#include "report/ReviewPart.h"

namespace lk::report {

using namespace lk::journal;

namespace {

constexpr std::string_view kProgram = "leksotron --wyniki: ";

// The usage line in the user's language: the option values are the report's own Polish words.
const char* usage() {
  return tr(
      "usage: leksotron --wyniki [--csv[=podsumowanie|=wyniki|=wyrazy] | --html] [-o FILE] [FOLDER]\n"
      "       leksotron --wyniki --xlsx FILE [FOLDER]");
}

// The usual reasons in the user's language, worded alike whatever the C library's catalogues; any
// other as the system says it.
std::string reason(int error) {
  switch (error) {
    case ENOENT: return tr("no such file or folder");
    case EACCES:
    case EPERM: return tr("permission denied");
    case EISDIR: return tr("it is a folder");
    case ENOTDIR: return tr("it is not a folder");
    default: return std::strerror(error);
  }
}

std::string joined(const std::string& dir, std::string_view name) {
  return dir.empty() || dir.back() == '/' ? dir + std::string(name) : dir + "/" + std::string(name);
}

// The journal's name in the folder: as the trainer writes it, or in another letter case (a folder
// copied from a system that ignores case).
std::string journalName(const std::string& dir) {
  struct stat st {};
  if (::stat(joined(dir, kFileName).c_str(), &st) == 0) return std::string(kFileName);
  std::string found(kFileName);
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      if (isJournalName(e->d_name)) {
        found = e->d_name;
        break;
      }
    }
    ::closedir(d);
  }
  return found;
}

struct Loaded {
  enum class State { Read, Absent, NoFolder, Failed } state = State::Read;
  std::string path;
  std::string why;
  Report report;
};

// The journal read piece by piece into the summary: the file is never held whole.
Loaded load(const std::string& dir) {
  Loaded l;
  struct stat st {};
  const bool found = ::stat(dir.c_str(), &st) == 0;
  if (!found || !S_ISDIR(st.st_mode)) {
    l.state = Loaded::State::NoFolder;
    l.path = dir;
    l.why = found ? tr("it is not a folder") : reason(errno);
    return l;
  }
  l.path = joined(dir, journalName(dir));
  const int fd = ::open(l.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    l.state = errno == ENOENT ? Loaded::State::Absent : Loaded::State::Failed;
    l.why = reason(errno);
    return l;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    l.state = Loaded::State::Failed;
    l.why = tr("it is not a regular file");
    ::close(fd);
    return l;
  }
  Summariser summary;
  std::string buffer(256 * 1024, '\0');
  for (;;) {
    const ssize_t r = ::read(fd, buffer.data(), buffer.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      l.state = Loaded::State::Failed;
      l.why = reason(errno);
      break;
    }
    if (r == 0) break;
    summary.feed(std::string_view(buffer.data(), static_cast<std::size_t>(r)));
  }
  ::close(fd);
  l.report = summary.finish();
  return l;
}

enum class Kind { Text, Csv, Html, Xlsx };

struct Request {
  Kind kind = Kind::Text;
  Table table = Table::Summary;
  std::optional<std::string> folder;
  std::optional<std::string> output;  // -o PLIK, or the workbook's file
};

// The arguments, or a complaint.
std::optional<std::string> parse(const std::vector<std::string>& args, Request& q) {
  bool chosen = false;
  auto choose = [&](Kind k) -> std::optional<std::string> {
    if (chosen) return tr("give at most one of the options --csv, --html and --xlsx");
    chosen = true;
    q.kind = k;
    return std::nullopt;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::optional<std::string> problem;
    if (a == "--csv" || a == "--csv=podsumowanie") {
      problem = choose(Kind::Csv);
    } else if (a == "--csv=wyniki") {
      problem = choose(Kind::Csv);
      q.table = Table::Results;
    } else if (a == "--csv=wyrazy") {
      problem = choose(Kind::Csv);
      q.table = Table::Words;
    } else if (a == "--html") {
      problem = choose(Kind::Html);
    } else if (a == "--xlsx" || a == "-o") {
      if (a == "--xlsx") problem = choose(Kind::Xlsx);
      if (!problem && q.output) problem = tr("give at most one output file");
      if (!problem && i + 1 == args.size()) problem = fill(tr("a file name must follow {1}"), {a});
      if (!problem) q.output = args[++i];
    } else if (a.starts_with("-") && a != "-") {
      problem = fill(tr("unknown option '{1}'"), {visible(a)});
    } else if (q.folder) {
      problem = tr("only one folder at a time");
    } else {
      q.folder = a;
    }
    if (problem) return problem;
  }
  if (q.kind == Kind::Xlsx && !q.output) return fill(tr("a file name must follow {1}"), {"--xlsx"});
  return std::nullopt;
}

void notices(const Report& report, std::ostream& err) {
  const auto count = [](long long n) { return static_cast<unsigned long>(n); };
  if (report.skipped > 0)
    err << kProgram
        << fill(trn("left out {1} damaged line", "left out {1} damaged lines", count(report.skipped)),
                {std::to_string(report.skipped)})
        << "\n";
  if (report.rowsOfPupilsLeftOut > 0)
    err << kProgram
        << fill(trn("left out {1} line of users beyond the first {2}",
                    "left out {1} lines of users beyond the first {2}", count(report.rowsOfPupilsLeftOut)),
                {std::to_string(report.rowsOfPupilsLeftOut), std::to_string(kMaxPupils)})
        << "\n";
  if (report.rareWordsLeftOut)
    err << kProgram
        << tr("there were more words than the report counts: rare ones were left out, and the counts may be "
              "too high")
        << "\n";
}

// The workbook's bytes: libxlsxwriter writes a file by its name, so it writes one in a folder of our
// own (mode 0700), where nobody else can put a link in its way.
std::string workbookBytes(const Report& report, std::string& problem) {
  const char* tmp = ::getenv("TMPDIR");
  std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/leksotron-XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) {
    problem = reason(errno);
    return {};
  }
  const std::string path = dir + "/skoroszyt.xlsx";
  problem = writeXlsx(report, path);
  std::string bytes;
  if (problem.empty()) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) problem = tr("the workbook could not be read back");
  }
  ::unlink(path.c_str());
  ::rmdir(dir.c_str());
  return bytes;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t w = ::write(fd, bytes.data(), bytes.size());
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(w));
  }
  return true;
}

// The output file, written so that nobody else's link is followed: a new or regular file is written
// under a temporary name beside it and renamed over it (a link put there meanwhile is replaced, not
// followed); a link is followed only when it belongs to the user or to its folder's owner, as the
// kernel's protected-symlinks rule has it in a sticky folder; a device or a FIFO (/dev/null) is
// written as it is. Nothing, or what went wrong.
std::optional<std::string> writeOutput(const std::string& path, std::string_view bytes) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st {};
  const bool exists = ::lstat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return reason(errno);
  if (exists && !S_ISREG(st.st_mode)) {
    if (S_ISLNK(st.st_mode)) {
      struct stat dir {};
      if (::stat(folder.c_str(), &dir) != 0) return reason(errno);
      if (st.st_uid != ::geteuid() && st.st_uid != dir.st_uid) return tr("it is a symbolic link of another user");
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return reason(errno);
    const bool ok = writeAll(fd, bytes);
    const int e = errno;
    if (::close(fd) != 0 || !ok) return reason(ok ? errno : e);
    return std::nullopt;
  }
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return reason(errno);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, exists ? (st.st_mode & 07777) : (0666 & ~mask));
  const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  const int e = errno;
  if (::close(fd) != 0 || !ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
    const int why = ok ? errno : e;
    ::unlink(temporary.c_str());
    return reason(why);
  }
  return std::nullopt;
}

}  // namespace

std::string_view usageText() { return usage(); }

int printReport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool outIsTerminal) {
  Request q;
  if (const auto problem = parse(args, q)) {
    err << kProgram << *problem << "\n" << usage() << "\n";
    return 2;
  }
  const std::string dir = q.folder.value_or(".");
  Loaded l = load(dir);
  switch (l.state) {
    case Loaded::State::NoFolder: err << kProgram << visible(l.path) << ": " << l.why << "\n"; return 1;
    case Loaded::State::Failed:
      err << kProgram << fill(tr("cannot read {1}: {2}"), {visible(l.path), l.why}) << "\n";
      return 1;
    case Loaded::State::Absent:
      (q.kind == Kind::Text ? out : err) << fill(tr("There is no results journal ({1}) in the folder {2} yet.\n"),
                                                 {kFileName, visible(dir)});
      // The review log may be there all the same (the journal removed by hand, say).
      if (q.kind == Kind::Text && !q.output) printReviewPart(dir, out);
      return out ? 0 : 1;
    case Loaded::State::Read: break;
  }
  Report& report = l.report;
  // The page and the workbook show each pupil's review items beside the results; the text report
  // prints the review log's own part after its tables.
  if (q.kind == Kind::Html || q.kind == Kind::Xlsx) {
    if (const auto summary = readReviewSummary(dir, err))
      for (const review::PupilSummary& p : summary->pupils) {
        ReviewItems& items = report.review[p.user];
        items.due = p.dueToday;
        items.learnt = p.learnt;
        for (const review::MissedWord& w : p.missed) items.dueWords.push_back(w.word);
      }
  }
  std::string bytes;  // the output for a file; standard output is written as it goes
  if (q.kind == Kind::Xlsx) {
    std::string problem;
    bytes = workbookBytes(report, problem);
    if (!problem.empty()) {
      err << kProgram << fill(tr("cannot write {1}: {2}"), {visible(*q.output), problem}) << "\n";
      return 1;
    }
  } else {
    std::ostringstream file;
    std::ostream& to = q.output ? file : out;
    const bool terminal = outIsTerminal && !q.output;
    switch (q.kind) {
      case Kind::Text:
        writeText(report, l.path, to);
        printReviewPart(dir, to);
        break;
      case Kind::Csv: writeCsv(report, q.table, to, terminal); break;
      case Kind::Html: writeHtml(report, l.path, to); break;
      case Kind::Xlsx: break;
    }
    if (!q.output) {
      if (q.kind != Kind::Text) notices(report, err);
      out.flush();
      return out ? 0 : 1;
    }
    bytes = std::move(file).str();
  }
  if (const auto problem = writeOutput(*q.output, bytes)) {
    err << kProgram << fill(tr("cannot write {1}: {2}"), {visible(*q.output), *problem}) << "\n";
    return 1;
  }
  if (q.kind != Kind::Text) notices(report, err);
  return 0;
}

}  // namespace lk::report
