#include "collection/SaveTransaction.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "collection/SaveFiles.h"
#include "collection/SaveLog.h"
#include "platform/DosError.h"

namespace lk {

namespace {

using namespace save;

constexpr std::size_t kSinkBuffer = 64 * 1024;
constexpr off_t kWriteBackRun = 256 * 1024;
constexpr int kMaxLinkHops = 40;

class DescriptorSink : public FileSink {
 public:
  DescriptorSink(FileSystem& fs, int fd) : fs_(fs), fd_(fd) { buffer_.reserve(kSinkBuffer); }
  void write(std::string_view bytes) override {
    if (buffer_.size() + bytes.size() > kSinkBuffer) flush();
    if (bytes.size() >= kSinkBuffer) {
      store(bytes);
      return;
    }
    buffer_ += bytes;
  }
  void flush() {
    store(buffer_);
    buffer_.clear();
  }
  // The last bytes stored and on their way to the disk.
  void finish() {
    flush();
    if (written_ > started_) fs_.startWriteBack(fd_, started_, written_ - started_);
    started_ = written_;
  }

 private:
  // A large file goes to the disk while the rest of it is still made, so that its flush waits
  // only for the last piece rather than for all of it.
  void store(std::string_view bytes) {
    writeAll(fs_, fd_, bytes);
    written_ += static_cast<off_t>(bytes.size());
    if (written_ - started_ >= kWriteBackRun) {
      fs_.startWriteBack(fd_, started_, written_ - started_);  // a hint: its refusal changes nothing
      started_ = written_;
    }
  }

  FileSystem& fs_;
  int fd_;
  std::string buffer_;
  off_t written_ = 0;  // bytes stored so far
  off_t started_ = 0;  // of those, the bytes whose writing to the disk has been asked for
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
  const int fd = fs.open(path, O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0);
  if (fd == -ENOENT) return;
  check(fd);
  fs.close(fd);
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

std::vector<std::string> SavePlace::files() const {
  std::vector<std::string> all = {collection};
  all.insert(all.end(), companions.begin(), companions.end());
  return all;
}

// ---- Drafts -----------------------------------------------------------------------------------

DraftFile::DraftFile() = default;
DraftFile::~DraftFile() = default;
DraftFile::DraftFile(DraftFile&&) noexcept = default;
DraftFile& DraftFile::operator=(DraftFile&&) noexcept = default;

DraftFile DraftFile::make(FileSystem& fs, const std::string& path, const std::function<bool(FileSink&)>& write) {
  DraftFile draft;
  const int fd = fs.openUnnamed(folderOf(path), 0666);
  if (fd < 0) return draft;
  auto file = std::make_unique<Descriptor>(fs, fd);
  try {
    DescriptorSink sink(fs, fd);
    if (!write(sink)) return draft;
    sink.finish();
  } catch (const DosError&) {
    return draft;  // the save meets the same failure, if it is one still, and reports it
  }
  draft.file_ = std::move(file);
  draft.path_ = path;
  return draft;
}

// ---- The transaction ------------------------------------------------------------------------------

struct SaveTransaction::Step {
  std::string path;
  bool isAppend = false;
  Text bytes;
  ContentWriter writer;
  std::unique_ptr<Descriptor> drafted;  // a replacement made ahead, without a name
};

// What a commit has open and planned while it runs.
struct SaveTransaction::Work {
  struct Addition {
    int fd = -1;
    Text prefix;  // a line end the old last line lacked
  };
  Plan plan;
  std::vector<Addition> additions;
  std::vector<FileInfo> replaced;                 // what each replaced file was, for its successor
  std::vector<std::unique_ptr<Descriptor>> open;  // additions, and new files that hold the lock
  std::unique_ptr<Descriptor> log;                // the prepared log until it is flushed
  bool logWritten = false;
};

SaveTransaction::SaveTransaction(FileSystem& fs, SavePlace place, Nanos patience)
    : fs_(fs), place_(std::move(place)), lock_(std::make_unique<CollectionLock>(fs)) {
  lock_->take(place_.collection, patience);
  try {
    if (hasSaveLog(fs_, place_.folder) && recoverSave(fs_, place_)) {
      // A recovery may have renamed a new collection into place: the lock must be on that one.
      lock_->release();
      lock_->take(place_.collection, patience);
    }
  } catch (...) {
    lock_->release();
    throw;
  }
}

SaveTransaction::~SaveTransaction() = default;

void SaveTransaction::append(std::string path, Text bytes) {
  steps_.push_back(Step{std::move(path), true, std::move(bytes), {}, {}});
}

void SaveTransaction::replace(std::string path, ContentWriter write) {
  steps_.push_back(Step{std::move(path), false, {}, std::move(write), {}});
}

void SaveTransaction::replace(std::string path, Text bytes) {
  replace(std::move(path), [b = std::move(bytes)](FileSink& out) { out.write(b); });
}

void SaveTransaction::replace(DraftFile draft) {
  if (!draft) throw std::logic_error("a save step from no draft");
  Step step{draft.path_, false, {}, {}, std::move(draft.file_)};
  steps_.push_back(std::move(step));
}

void SaveTransaction::commit(const std::function<void()>& committed) {
  Work work;
  plan(work);
  try {
    writeLog(work);
    makeChanges(work);
  } catch (const DosError& failure) {
    abandon(work, failure);
  }
  // The commit point: from here on the save is finished, by this program or by the next start-up.
  try {
    bringIn(work);
  } catch (const DosError& failure) {
    abandon(work, failure);
  }
  if (committed) committed();
  clearUp(work);
}

// What undoes each step is known before the first step is made; nothing changes yet.
void SaveTransaction::plan(Work& work) {
  const std::vector<std::string> ours = place_.files();
  work.plan.keepBackups = keep_backups_;
  try {
    for (const Step& s : steps_) {
      // A log names only what a save of its place can change; the recovery trusts nothing else.
      if (std::find(ours.begin(), ours.end(), s.path) == ours.end() || (s.isAppend && s.path != place_.collection))
        throw std::logic_error("a save step outside its place: " + s.path);
      if (s.isAppend) {
        const int fd = fs_.open(s.path, O_RDWR | O_APPEND | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0);
        check(fd);
        work.open.push_back(std::make_unique<Descriptor>(fs_, fd));
        work.additions.push_back({fd, {}});
        FileInfo info;
        check(fs_.fstat(fd, info));
        auto [cut, tail] = tailOf(fs_, fd, info.size);
        if (!endsWithLineEnd(fs_, fd, cut)) work.additions.back().prefix = "\r\n";
        work.plan.additions.push_back({s.path, cut, tail});
      } else {
        FileInfo info;
        const int r = fs_.stat(s.path, info, true);
        if (r < 0 && r != -ENOENT) failErrno(r);
        if (r == 0) requireWritable(fs_, s.path);
        const std::string folder = folderOf(s.path);
        work.plan.replacements.push_back(
            {s.path, temporaryName(folder, ++names_, kNewKind), temporaryName(folder, ++names_, kOldKind), r == 0});
        work.replaced.push_back(info);
      }
    }
  } catch (...) {
    work.open.clear();
    throw;
  }
}

void SaveTransaction::writeLog(Work& work) {
  const int fd = fs_.open(logName(place_.folder, kPreparedLog), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0600);
  if (fd == -EEXIST) throw DosError(dos::kPermissionDenied);  // a file of that name that is not ours
  check(fd);
  work.logWritten = true;
  work.log = std::make_unique<Descriptor>(fs_, fd);
  writeAll(fs_, fd, encode(fs_, place_.folder, work.plan));
  // Flushed in makeChanges, while the first new files are made.
}

// The additions in place, the replacements written whole beside their targets, the old files under
// second names; all flushed. Every replacement is written before the first is flushed: the disk then
// takes them all in the flush of the first, and the others' flushes find little left to wait for.
//
// Nothing the log undoes may reach the disk before the log: no change in place, and no new file by a
// name that a power cut could leave with no log naming it. A file with no name is neither, and the
// kernel frees it when it is closed or at the next mount, so the replacements at the head of the
// save are made without names while the log is flushed, and given their names once it is on the
// disk. Where the file system makes no such files, they are made by their names after the flush. A
// replacement drafted before the save (DraftFile) is such a file already and is only named.
void SaveTransaction::makeChanges(Work& work) {
  struct Written {
    std::unique_ptr<Descriptor> file;
    const Plan::Replacement* rep;
    bool unnamed;
  };
  std::vector<Written> written;
  std::size_t next = 0, a = 0, r = 0;
  auto makeReplacement = [&](const Step& s, int fd, bool unnamed) {
    const Plan::Replacement& rep = work.plan.replacements[r];
    const FileInfo& old = work.replaced[r];
    ++r;
    auto file = std::make_unique<Descriptor>(fs_, fd);
    if (rep.existed) keepOwnership(fs_, fd, old);
    DescriptorSink sink(fs_, fd);
    s.writer(sink);
    sink.finish();
    written.push_back({std::move(file), &rep, unnamed});
  };
  // A draft is made already, without a name: it takes the old file's modes and is named as the others.
  auto takeDraft = [&](Step& s) {
    const Plan::Replacement& rep = work.plan.replacements[r];
    const FileInfo& old = work.replaced[r];
    ++r;
    if (rep.existed) keepOwnership(fs_, s.drafted->get(), old);
    written.push_back({std::move(s.drafted), &rep, true});
  };
  auto makeUnnamed = [&] {
    for (; next < steps_.size() && !steps_[next].isAppend; ++next) {
      if (steps_[next].drafted) {
        takeDraft(steps_[next]);
        continue;
      }
      const int fd = fs_.openUnnamed(folderOf(work.plan.replacements[r].temp), 0666);
      if (fd < 0) return;  // whatever the reason, the named way after the flush says what is wrong
      makeReplacement(steps_[next], fd, true);
    }
  };
  // A save that begins with an addition in place (the editor's) has nothing to make meanwhile.
  const bool replacementFirst = !steps_.empty() && !steps_.front().isAppend;
  const int logFlushed = replacementFirst ? fs_.flushWhile(work.log->get(), makeUnnamed) : fs_.fsync(work.log->get());
  check(logFlushed);
  work.log->close();
  // A change in place must not be on the disk before the log that undoes it.
  if (!work.plan.additions.empty()) check(fs_.syncDirectory(place_.folder));
  for (; next < steps_.size(); ++next) {
    Step& s = steps_[next];
    if (s.drafted) {
      takeDraft(s);
      continue;
    }
    if (s.isAppend) {
      const Plan::Addition& add = work.plan.additions[a];
      const int fd = work.additions[a].fd;
      if (!add.tail.empty()) check(fs_.ftruncate(fd, static_cast<off_t>(add.cut)));
      writeAll(fs_, fd, work.additions[a].prefix + s.bytes);
      check(fs_.fsync(fd));
      ++a;
      continue;
    }
    const int fd = fs_.open(work.plan.replacements[r].temp, O_RDWR | O_CREAT | O_EXCL | O_NOCTTY, 0666);
    check(fd);
    makeReplacement(s, fd, false);
  }
  for (Written& w : written) {
    const Plan::Replacement& rep = *w.rep;
    const int fd = w.file->get();
    check(fs_.fsync(fd));
    if (w.unnamed) check(fs_.nameUnnamed(fd, rep.temp));
    if (rep.target == place_.collection) {
      // Whoever opens TEST.TXT once this file has taken its place must wait for the end of this save.
      lock_->holdNew(fd);
      work.open.push_back(std::move(w.file));
    } else {
      w.file->close();
    }
    // The old file keeps a second name until the save is over, so that even a replacement already
    // in place can be taken back. Where the file system has no second names, it is finished instead.
    if (rep.existed) fs_.link(rep.target, rep.backup);
  }
  for (const Plan::Replacement& rep : work.plan.replacements)
    if (folderOf(rep.target) != place_.folder) check(fs_.syncDirectory(folderOf(rep.target)));
}

void SaveTransaction::bringIn(Work& work) {
  check(fs_.rename(logName(place_.folder, kPreparedLog), logName(place_.folder, kCommittedLog)));
  for (const Plan::Replacement& rep : work.plan.replacements) check(fs_.rename(rep.temp, rep.target));
  std::vector<std::string> folders = {place_.folder};
  for (const Plan::Replacement& rep : work.plan.replacements) folders.push_back(folderOf(rep.target));
  syncFolders(fs_, folders);
}

// The save is in; only its leftovers go. Whatever cannot be removed stays named in the log for the
// recovery to try once more, now or at the next start.
void SaveTransaction::clearUp(Work& work) {
  for (auto& k : work.open) k->release();
  work.open.clear();
  try {
    for (const Plan::Replacement& r : work.plan.replacements) {
      const int done = keep_backups_ ? fs_.rename(r.backup, r.target + ".BAK") : fs_.unlink(r.backup);
      if (done < 0 && done != -ENOENT) failErrno(done);
    }
    removeIfThere(fs_, logName(place_.folder, kCommittedLog));
  } catch (const DosError& failure) {
    recoverAfter(failure);
  }
}

void SaveTransaction::recoverAfter(const DosError& failure) {
  try {
    recoverSave(fs_, place_);
  } catch (const DosError&) {
    throw failure;
  }
}

void SaveTransaction::abandon(Work& work, const DosError& failure) {
  work.open.clear();
  work.log.reset();
  try {
    if (work.logWritten) recoverSave(fs_, place_);
  } catch (const DosError&) {
    // Dropped on purpose: the failure that stopped the save is the one reported; the log stays on
    // the disk and the next save or start-up finishes the undo.
  }
  throw failure;
}

}  // namespace lk
