#include "collection/SaveTransaction.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <sstream>

#include "platform/DosError.h"

namespace lk {

namespace {

constexpr std::string_view kPreparedLog = ".leksotron-save";
constexpr std::string_view kCommittedLog = ".leksotron-save-done";
constexpr std::string_view kLogMagic = "leksotron save 1";
constexpr std::string_view kTempPrefix = ".leksotron-";
constexpr std::size_t kSinkBuffer = 64 * 1024;
constexpr int kMaxLinkHops = 40;
constexpr int kLockTries = 100;

[[noreturn]] void failErrno(int negativeErrno, int where = __builtin_LINE()) {
  throw DosError(dosErrorFromErrno(-negativeErrno), where);
}

void check(int result, int where = __builtin_LINE()) {
  if (result < 0) failErrno(result, where);
}

std::string logName(const std::string& folder, std::string_view name) { return inFolder(folder, std::string(name)); }

// ---- Log encoding ---------------------------------------------------------------------------------

std::uint32_t crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (char b : bytes) c = table[(c ^ static_cast<std::uint8_t>(b)) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = bytes.empty() ? "-" : "";
  for (char b : bytes) {
    const auto v = static_cast<std::uint8_t>(b);
    out += kDigits[v >> 4];
    out += kDigits[v & 0xF];
  }
  return out;
}

std::optional<std::string> unhex(std::string_view text) {
  if (text == "-") return std::string();
  if (text.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = digit(text[i]), lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

// ---- What a log holds -----------------------------------------------------------------------------

struct Plan {
  struct Addition {
    std::string path;
    std::int64_t cut = 0;  // the length the file is cut back to before the new bytes
    Text tail;             // the bytes that stood from there (a byte 26 and line ends), put back by an undo
  };
  struct Replacement {
    std::string target;
    std::string temp;
    std::string backup;
    bool existed = false;
  };
  bool keepBackups = false;
  std::vector<Addition> additions;
  std::vector<Replacement> replacements;
};

// Paths in a log are written as seen from its folder, or absolute when the file lies elsewhere, so
// that the log still leads to them from any folder the recovery starts in.
std::string notedPath(FileSystem& fs, const std::string& folder, const std::string& path) {
  if (folderOf(path) == folder) return baseOf(path);
  std::string absolute;
  check(fs.absolute(path, absolute));
  return absolute;
}

std::string encode(FileSystem& fs, const std::string& folder, const Plan& plan) {
  std::ostringstream out;
  out << kLogMagic << '\n' << "keep-backups " << (plan.keepBackups ? 1 : 0) << '\n';
  for (const Plan::Addition& a : plan.additions)
    out << "append " << hex(notedPath(fs, folder, a.path)) << ' ' << a.cut << ' ' << hex(a.tail) << '\n';
  for (const Plan::Replacement& r : plan.replacements)
    out << "replace " << hex(notedPath(fs, folder, r.target)) << ' ' << hex(notedPath(fs, folder, r.temp)) << ' '
        << hex(notedPath(fs, folder, r.backup)) << ' ' << (r.existed ? 1 : 0) << '\n';
  std::string body = out.str();
  char end[32];
  std::snprintf(end, sizeof end, "end %08x\n", static_cast<unsigned>(crc32(body)));
  return body + end;
}

enum class LogState { Ours, Incomplete, NotOurs };

LogState decode(const std::string& folder, const std::string& bytes, Plan& plan) {
  // A log cut short before its first line was whole (a full disk) is still ours: the name is.
  if (!bytes.starts_with(kLogMagic)) return kLogMagic.starts_with(bytes) ? LogState::Incomplete : LogState::NotOurs;
  const std::size_t endAt = bytes.rfind("end ");
  if (endAt == std::string::npos || (endAt > 0 && bytes[endAt - 1] != '\n')) return LogState::Incomplete;
  const std::string body = bytes.substr(0, endAt);
  char expected[16];
  std::snprintf(expected, sizeof expected, "%08x\n", static_cast<unsigned>(crc32(body)));
  if (bytes.substr(endAt + 4) != expected) return LogState::Incomplete;

  auto path = [&](std::string_view field) -> std::optional<std::string> {
    auto p = unhex(field);
    if (!p || p->empty()) return std::nullopt;
    return inFolder(folder, *p);
  };
  std::istringstream lines(body);
  std::string line;
  std::getline(lines, line);  // the magic
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::string what;
    f >> what;
    if (what == "keep-backups") {
      int keep = 0;
      f >> keep;
      plan.keepBackups = keep != 0;
    } else if (what == "append") {
      std::string p, tail;
      Plan::Addition a;
      f >> p >> a.cut >> tail;
      auto at = path(p);
      auto t = unhex(tail);
      if (!f || !at || !t) return LogState::Incomplete;
      a.path = *at;
      a.tail = *t;
      plan.additions.push_back(std::move(a));
    } else if (what == "replace") {
      std::string target, temp, backup;
      int existed = 0;
      f >> target >> temp >> backup >> existed;
      auto t = path(target), tm = path(temp), b = path(backup);
      if (!f || !t || !tm || !b) return LogState::Incomplete;
      plan.replacements.push_back({*t, *tm, *b, existed != 0});
    } else {
      return LogState::Incomplete;
    }
  }
  return LogState::Ours;
}

// ---- Small file operations ------------------------------------------------------------------------

// Whether a name is there; a look that fails otherwise is a failure, not an absence.
bool exists(FileSystem& fs, const std::string& name) {
  FileInfo info;
  const int r = fs.stat(name, info, false);
  if (r == -ENOENT) return false;
  check(r);
  return true;
}

std::optional<std::string> readSmallFile(FileSystem& fs, const std::string& name) {
  const int fd = fs.open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK, 0);
  if (fd == -ENOENT) return std::nullopt;
  check(fd);
  std::string bytes;
  char buf[4096];
  for (;;) {
    const ssize_t n = fs.read(fd, buf, sizeof buf);
    if (n < 0) {
      fs.close(fd);
      failErrno(static_cast<int>(n));
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
    if (bytes.size() > 1'000'000) break;  // no log of ours is this long
  }
  fs.close(fd);
  return bytes;
}

void writeAll(FileSystem& fs, int fd, std::string_view bytes, int where = __builtin_LINE()) {
  if (bytes.empty()) return;
  // One store per call, as for the numbered files: what the disk does not take is a full disk.
  const ssize_t n = fs.write(fd, bytes.data(), bytes.size());
  if (n < 0) failErrno(static_cast<int>(n), where);
  if (static_cast<std::size_t>(n) < bytes.size()) throw DosError(dos::kDiskFull, where);
}

// A descriptor that is closed whatever happens; a failing close of a file written is a failure.
class Descriptor {
 public:
  Descriptor(FileSystem& fs, int fd) : fs_(fs), fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) fs_.close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void close() {
    const int fd = fd_;
    fd_ = -1;
    check(fs_.close(fd));
  }
  // For a file whose bytes have already been flushed: what close says changes nothing.
  void release() {
    if (fd_ >= 0) fs_.close(fd_);
    fd_ = -1;
  }

 private:
  FileSystem& fs_;
  int fd_;
};

void removeIfThere(FileSystem& fs, const std::string& name) {
  const int r = fs.unlink(name);
  if (r < 0 && r != -ENOENT) failErrno(r);
}

void syncFolders(FileSystem& fs, const std::vector<std::string>& folders) {
  std::vector<std::string> done;
  for (const std::string& f : folders) {
    if (std::find(done.begin(), done.end(), f) != done.end()) continue;
    done.push_back(f);
    const int r = fs.syncDirectory(f);
    if (r != -ENOENT) check(r);  // a folder that is not there holds nothing of ours
  }
}

std::vector<std::string> foldersOf(const Plan& plan, const std::string& logFolder) {
  std::vector<std::string> folders = {logFolder};
  for (const Plan::Replacement& r : plan.replacements) folders.push_back(folderOf(r.target));
  return folders;
}

// ---- Undo and finish ------------------------------------------------------------------------------

// Puts a file back to its first `cut` bytes and the tail that stood after them. Run again, it does
// the same.
void cutBack(FileSystem& fs, const Plan::Addition& a) {
  const int fd = fs.open(a.path, O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK, 0);
  if (fd == -ENOENT) return;  // nothing to put back: the file has gone its own way
  check(fd);
  Descriptor file(fs, fd);
  FileInfo info;
  check(fs.fstat(fd, info));
  if (info.size < a.cut) {
    // Shorter than it ever was while the save ran: not ours to change.
    std::fprintf(stderr, "leksotron: %s is shorter than before the save; left as it is\n", a.path.c_str());
    return;
  }
  check(fs.ftruncate(fd, static_cast<off_t>(a.cut)));
  writeAll(fs, fd, a.tail);
  check(fs.fsync(fd));
  file.close();
}

// Takes a save back. Before its commit nothing but the additions has touched an old file; after it,
// a replacement already renamed into place gives way to the old file's second name. Every step is
// tried even when one fails, so that as much as can be is old again; the first failure is thrown.
void undo(FileSystem& fs, const std::string& folder, const Plan& plan, bool committed) {
  std::optional<DosError> failed;
  auto attempt = [&](auto step) {
    try {
      step();
    } catch (const DosError& e) {
      if (!failed) failed = e;
    }
  };
  for (const Plan::Addition& a : plan.additions) attempt([&] { cutBack(fs, a); });
  for (auto r = plan.replacements.rbegin(); r != plan.replacements.rend(); ++r) {
    attempt([&] {
      if (exists(fs, r->temp)) {
        removeIfThere(fs, r->temp);
      } else if (committed) {
        if (exists(fs, r->backup))
          check(fs.rename(r->backup, r->target));
        else if (!r->existed)
          removeIfThere(fs, r->target);
        else
          throw DosError(dos::kPermissionDenied);  // replaced with no way back: only finishing is left
      }
    });
    attempt([&] { removeIfThere(fs, r->backup); });
  }
  attempt([&] { syncFolders(fs, foldersOf(plan, folder)); });
  if (failed) throw *failed;
}

// The replaced files' second names go (or become the .BAK files).
void dropBackups(FileSystem& fs, const Plan& plan) {
  for (const Plan::Replacement& r : plan.replacements) {
    const int done = plan.keepBackups ? fs.rename(r.backup, r.target + ".BAK") : fs.unlink(r.backup);
    if (done < 0 && done != -ENOENT) failErrno(done);
  }
}

// Brings the replacements in that are not in yet.
void finish(FileSystem& fs, const std::string& folder, const Plan& plan) {
  for (const Plan::Replacement& r : plan.replacements)
    if (exists(fs, r.temp)) check(fs.rename(r.temp, r.target));
  syncFolders(fs, foldersOf(plan, folder));
}

// ---- The streaming sink ---------------------------------------------------------------------------

class DescriptorSink : public FileSink {
 public:
  DescriptorSink(FileSystem& fs, int fd) : fs_(fs), fd_(fd) { buffer_.reserve(kSinkBuffer); }
  void write(std::string_view bytes) override {
    if (buffer_.size() + bytes.size() > kSinkBuffer) flush();
    if (bytes.size() >= kSinkBuffer) {
      writeAll(fs_, fd_, bytes);
      return;
    }
    buffer_ += bytes;
  }
  void flush() {
    writeAll(fs_, fd_, buffer_);
    buffer_.clear();
  }

 private:
  FileSystem& fs_;
  int fd_;
  std::string buffer_;
};

// The tail a save cuts away before it adds: a byte 26 with only line ends and further bytes 26
// around it at the very end of the file. Reads only the last bytes.
std::pair<std::int64_t, Text> tailOf(FileSystem& fs, int fd, std::int64_t size) {
  constexpr std::int64_t kLook = 512;
  const std::int64_t from = size > kLook ? size - kLook : 0;
  std::string last(static_cast<std::size_t>(size - from), '\0');
  std::size_t got = 0;
  while (got < last.size()) {
    const ssize_t n =
        fs.pread(fd, last.data() + got, last.size() - got, static_cast<off_t>(from) + static_cast<off_t>(got));
    if (n < 0) failErrno(static_cast<int>(n));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  last.resize(got);
  std::size_t start = last.size();
  while (start > 0 && (last[start - 1] == '\x1A' || last[start - 1] == '\r' || last[start - 1] == '\n')) --start;
  const std::size_t eof = last.find('\x1A', start);
  if (eof == std::string::npos) return {size, {}};
  return {from + static_cast<std::int64_t>(eof), last.substr(eof)};
}

bool endsWithLineEnd(FileSystem& fs, int fd, std::int64_t at) {
  if (at == 0) return true;
  char c = 0;
  const ssize_t n = fs.pread(fd, &c, 1, static_cast<off_t>(at - 1));
  if (n < 0) failErrno(static_cast<int>(n));
  return n == 1 && c == '\n';
}

// Sets a new file's permissions, owner and group to those of the file it replaces, as far as this
// user may: a member of the file's group can keep the group even where the owner cannot be kept.
void keepOwnership(FileSystem& fs, int fd, const FileInfo& old) {
  // Some file systems (a memory stick's) keep no permissions at all: a refusal there changes nothing.
  if (fs.fchmod(fd, old.mode & 07777u) < 0) return;
  FileInfo now;
  if (fs.fstat(fd, now) == 0 && now.owner == old.owner && now.group == old.group) return;
  if (fs.fchown(fd, static_cast<int>(old.owner), static_cast<int>(old.group)) == 0) return;
  if (fs.fchown(fd, -1, static_cast<int>(old.group)) == 0) return;
  // Not ours to set: the others of a shared folder may find the new file theirs no longer.
  std::fprintf(stderr, "leksotron: the new file could not be given the old owner and group\n");
}

// A file marked read-only (or one the system will not let change at all) must stay refused, though
// its replacement would come in by a rename that passes over the mark: it is opened for adding, which
// changes nothing, and a refusal is the usual failure.
void requireWritable(FileSystem& fs, const std::string& path) {
  const int fd = fs.open(path, O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK, 0);
  if (fd == -ENOENT) return;
  check(fd);
  fs.close(fd);
}

// Unique among the processes of the machine (by the process number) and within this one; always of
// the same length, so that the logs of two runs of the same save are of the same length too.
std::string uniqueName(const std::string& folder, std::string_view kind) {
  static unsigned counter = 0;
  char name[64];
  std::snprintf(name, sizeof name, "%.*s%010d-%06u%.*s", static_cast<int>(kTempPrefix.size()), kTempPrefix.data(),
                static_cast<int>(::getpid()), ++counter % 1000000u, static_cast<int>(kind.size()), kind.data());
  return inFolder(folder, name);
}

}  // namespace

std::string realPathOf(FileSystem& fs, const std::string& name) {
  std::string path = name;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    FileInfo info;
    if (fs.stat(path, info, false) != 0 || info.type != FileType::Link) return path;
    std::string target;
    if (fs.readLink(path, target) != 0) return path;
    path = inFolder(folderOf(path), target);
  }
  return path;
}

bool isSaveFileName(std::string_view name) { return name.starts_with(kTempPrefix); }

bool hasSaveLog(FileSystem& fs, const std::string& folder) {
  return exists(fs, logName(folder, kPreparedLog)) || exists(fs, logName(folder, kCommittedLog));
}

bool recoverSave(FileSystem& fs, const std::string& folder) {
  for (std::string_view name : {kCommittedLog, kPreparedLog}) {
    const std::string log = logName(folder, name);
    const std::optional<std::string> bytes = readSmallFile(fs, log);
    if (!bytes) continue;
    Plan plan;
    const LogState state = decode(folder, *bytes, plan);
    if (state == LogState::NotOurs) continue;  // someone else's file: left alone
    const bool committed = name == kCommittedLog;
    if (state == LogState::Incomplete) {
      // A log is complete before the first change is made, so a prepared one cut short stands for a
      // save that changed nothing. A committed log was complete when it was renamed: one that no
      // longer reads is not touched.
      if (committed) continue;
      removeIfThere(fs, log);
      return true;
    }
    if (committed) {
      try {
        finish(fs, folder, plan);
      } catch (const DosError&) {
        // Finishing is refused (a rename the disk will not make): going back is as good.
        undo(fs, folder, plan, true);
      }
      dropBackups(fs, plan);
    } else {
      undo(fs, folder, plan, false);
    }
    removeIfThere(fs, log);
    check(fs.syncDirectory(folder));
    return true;
  }
  return false;
}

// ---- The transaction ------------------------------------------------------------------------------

struct SaveTransaction::Step {
  std::string path;
  bool isAppend = false;
  Text bytes;
  ContentWriter writer;
};

SaveTransaction::SaveTransaction(FileSystem& fs, SavePlace place, Nanos patience) : fs_(fs), place_(std::move(place)) {
  lock(patience);
  try {
    if (hasSaveLog(fs_, place_.folder) && recoverSave(fs_, place_.folder)) {
      // A recovery may have renamed a new collection into place: the lock must be on that one.
      unlock();
      lock(patience);
    }
  } catch (...) {
    unlock();
    throw;
  }
}

void SaveTransaction::lock(Nanos patience) {
  // The collection file is locked; a save that renames a new one into its place locks the new one too
  // before it goes in, so whoever opens the name meanwhile waits. A file that was replaced while we
  // waited is the wrong one: take the new.
  for (int attempt = 0; attempt < kLockTries; ++attempt) {
    const int fd = fs_.open(place_.collection, O_RDWR | O_NOCTTY | O_NONBLOCK, 0);
    if (fd == -ENOENT) return;  // no collection yet: nobody else can be saving into it
    check(fd);
    const int r = fs_.lock(fd, patience);
    if (r < 0) {
      fs_.close(fd);
      if (r == -ETIMEDOUT) throw DosError(dos::kPermissionDenied);  // another save took too long
      failErrno(r);
    }
    FileInfo held, named;
    if (fs_.fstat(fd, held) == 0 && held.type != FileType::Regular) {
      fs_.close(fd);
      throw DosError(dos::kPermissionDenied);  // a FIFO or a device is no collection
    }
    if (fs_.fstat(fd, held) == 0 && fs_.stat(place_.collection, named, true) == 0 && held.sameFile(named)) {
      locks_.push_back(fd);
      return;
    }
    fs_.close(fd);
  }
}

void SaveTransaction::unlock() {
  for (int fd : locks_) fs_.close(fd);
  locks_.clear();
}

SaveTransaction::~SaveTransaction() { unlock(); }

void SaveTransaction::append(std::string path, Text bytes) {
  steps_.push_back(Step{std::move(path), true, std::move(bytes), {}});
}

void SaveTransaction::replace(std::string path, ContentWriter write) {
  steps_.push_back(Step{std::move(path), false, {}, std::move(write)});
}

void SaveTransaction::replace(std::string path, Text bytes) {
  replace(std::move(path), [b = std::move(bytes)](FileSink& out) { out.write(b); });
}

void SaveTransaction::commit() {
  const std::string prepared = logName(place_.folder, kPreparedLog);
  const std::string committed = logName(place_.folder, kCommittedLog);

  // What undoes each step is known, and on the disk, before the first step is made.
  Plan plan;
  plan.keepBackups = keep_backups_;
  struct Open {
    int fd = -1;
    Text prefix;  // a line end the old last line lacked
  };
  std::vector<Open> additions;
  std::vector<FileInfo> replaced;
  try {
    for (const Step& s : steps_) {
      if (s.isAppend) {
        const int fd = fs_.open(s.path, O_RDWR | O_APPEND | O_NOCTTY | O_NONBLOCK, 0);
        check(fd);
        additions.push_back({fd, {}});
        FileInfo info;
        check(fs_.fstat(fd, info));
        auto [cut, tail] = tailOf(fs_, fd, info.size);
        if (!endsWithLineEnd(fs_, fd, cut)) additions.back().prefix = "\r\n";
        plan.additions.push_back({s.path, cut, tail});
      } else {
        FileInfo info;
        const int r = fs_.stat(s.path, info, true);
        if (r < 0 && r != -ENOENT) failErrno(r);
        if (r == 0) requireWritable(fs_, s.path);
        const std::string folder = folderOf(s.path);
        plan.replacements.push_back({s.path, uniqueName(folder, ".new"), uniqueName(folder, ".old"), r == 0});
        replaced.push_back(info);
      }
    }
  } catch (...) {
    for (const Open& a : additions) fs_.close(a.fd);
    throw;
  }

  std::vector<std::unique_ptr<Descriptor>> keep;  // open files: additions, and new files that hold a lock
  keep.reserve(additions.size());
  for (const Open& a : additions) keep.push_back(std::make_unique<Descriptor>(fs_, a.fd));
  bool logWritten = false;
  try {
    {
      const int fd = fs_.open(prepared, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0600);
      if (fd == -EEXIST) throw DosError(dos::kPermissionDenied);  // a file of that name that is not ours
      check(fd);
      logWritten = true;
      Descriptor log(fs_, fd);
      writeAll(fs_, fd, encode(fs_, place_.folder, plan));
      check(fs_.fsync(fd));
      log.close();
    }
    // A change in place must not be on the disk before the log that undoes it.
    if (!plan.additions.empty()) check(fs_.syncDirectory(place_.folder));

    std::size_t a = 0, r = 0;
    for (const Step& s : steps_) {
      if (s.isAppend) {
        const Plan::Addition& add = plan.additions[a];
        const int fd = additions[a].fd;
        if (!add.tail.empty()) check(fs_.ftruncate(fd, static_cast<off_t>(add.cut)));
        writeAll(fs_, fd, additions[a].prefix + s.bytes);
        check(fs_.fsync(fd));
        ++a;
        continue;
      }
      const Plan::Replacement& rep = plan.replacements[r];
      const FileInfo& old = replaced[r];
      ++r;
      const int fd = fs_.open(rep.temp, O_RDWR | O_CREAT | O_EXCL | O_NOCTTY, 0666);
      check(fd);
      auto file = std::make_unique<Descriptor>(fs_, fd);
      if (rep.existed) keepOwnership(fs_, fd, old);
      DescriptorSink sink(fs_, fd);
      s.writer(sink);
      sink.flush();
      check(fs_.fsync(fd));
      if (rep.target == place_.collection) {
        // Whoever opens TEST.TXT once this file has taken its place must wait for the end of this save.
        const int lr = fs_.lock(fd, 0);
        if (lr < 0 && lr != -ETIMEDOUT) failErrno(lr);
        keep.push_back(std::move(file));
      } else {
        file->close();
      }
      // The old file keeps a second name until the save is over, so that even a replacement already
      // in place can be taken back. Where the file system has no second names, it is finished instead.
      if (rep.existed) fs_.link(rep.target, rep.backup);
    }
    for (const Plan::Replacement& rep : plan.replacements)
      if (folderOf(rep.target) != place_.folder) check(fs_.syncDirectory(folderOf(rep.target)));
  } catch (const DosError& failure) {
    keep.clear();
    try {
      if (logWritten) recoverSave(fs_, place_.folder);
    } catch (const DosError&) {
      // Dropped on purpose: the failure that stopped the save is the one reported; the log stays on
      // the disk and the next save or start-up finishes the undo.
    }
    throw failure;
  }

  // The commit point: from here on the save is finished, by this program or by the next start-up.
  try {
    check(fs_.rename(prepared, committed));
    for (const Plan::Replacement& rep : plan.replacements) check(fs_.rename(rep.temp, rep.target));
    syncFolders(fs_, foldersOf(plan, place_.folder));
  } catch (const DosError& failure) {
    keep.clear();
    try {
      recoverSave(fs_, place_.folder);
    } catch (const DosError&) {
      // As above: the first failure is reported, the log is left for the next try.
    }
    throw failure;
  }
  for (auto& k : keep) k->release();
  keep.clear();
  try {
    dropBackups(fs_, plan);
    removeIfThere(fs_, committed);
  } catch (const DosError& failure) {
    // The save is in; only its leftovers are not gone. The recovery tries once more, and whatever
    // it cannot remove stays named in the log for the next start.
    try {
      recoverSave(fs_, place_.folder);
    } catch (const DosError&) {
      throw failure;
    }
  }
}

}  // namespace lk
