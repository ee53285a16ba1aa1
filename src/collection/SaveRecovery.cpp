// Finishing or undoing a save from its log: what a failing commit runs on its own files, and what a
// start-up runs on what a killed program left. Every step can itself be stopped and run again.
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "collection/SaveFiles.h"
#include "collection/SaveLog.h"
#include "collection/SaveTransaction.h"

namespace lk {

namespace {

using namespace save;

std::vector<std::string> foldersOf(const Plan& plan, const std::string& logFolder) {
  std::vector<std::string> folders = {logFolder};
  for (const Plan::Replacement& r : plan.replacements) folders.push_back(folderOf(r.target));
  return folders;
}

// Puts a file back to its first `cut` bytes and the tail that stood after them. Run again, it does
// the same.
void cutBack(FileSystem& fs, const Plan::Addition& a) {
  const int fd = fs.open(a.path, O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0);
  if (fd == -ENOENT) return;  // nothing to put back: the file has gone its own way
  check(fd);
  Descriptor file(fs, fd);
  FileInfo info;
  check(fs.fstat(fd, info));
  if (info.type != FileType::Regular || info.size < a.cut) {
    // Changed by someone else since the log was read: not ours to change.
    std::fprintf(stderr, "leksotron: %s is shorter than before the save; left as it is\n", shownName(a.path).c_str());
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

// A file under a log's name that cannot be acted on stays as it is, and every save of the place is
// refused while it is there: the error log says which file is in the way and why.
[[noreturn]] void inTheWay(FileSystem& fs, const std::string& log, const std::string& why) {
  std::string where;
  const std::string shown = shownName(fs.absolute(log, where) == 0 ? where : log);
  std::fprintf(stderr,
               "leksotron: %s is in the way of every save in this folder: %s. Nothing in it was done; look at it "
               "and remove it.\n",
               shown.c_str(), why.c_str());
  throw SaveLogInTheWay(shown);
}

}  // namespace

bool isSaveFileName(std::string_view name) { return name.starts_with(kTempPrefix); }

bool hasSaveLog(FileSystem& fs, const std::string& folder) {
  return exists(fs, logName(folder, kPreparedLog)) || exists(fs, logName(folder, kCommittedLog));
}

bool recoverSave(FileSystem& fs, const SavePlace& place) {
  for (std::string_view name : {kCommittedLog, kPreparedLog}) {
    const std::string log = logName(place.folder, name);
    FileInfo info;
    const int there = fs.stat(log, info, false);
    if (there == -ENOENT) continue;
    check(there);
    if (info.type != FileType::Regular) inTheWay(fs, log, "it is no save log (a folder, a link or a special file)");
    const std::optional<std::string> bytes = readSmallFile(fs, log);
    if (!bytes) continue;
    Plan plan;
    const LogState state = decode(*bytes, plan);
    if (state == LogState::NotOurs) inTheWay(fs, log, "it is no save log of this program");
    const bool committed = name == kCommittedLog;
    if (state == LogState::Incomplete) {
      // A log is complete before the first change is made, so a prepared one cut short stands for a
      // save that changed nothing. A committed log was complete when it was renamed: one that no
      // longer reads is not touched.
      if (committed) continue;
      removeIfThere(fs, log);
      return true;
    }
    if (const std::string why = trustPlan(fs, place, plan); !why.empty()) inTheWay(fs, log, why);
    if (const std::string why = trustMaker(fs, log, place.folder, plan); !why.empty()) inTheWay(fs, log, why);
    if (committed) {
      try {
        finish(fs, place.folder, plan);
      } catch (const DosError&) {
        // Finishing is refused (a rename the disk will not make): going back is as good.
        undo(fs, place.folder, plan, true);
      }
      dropBackups(fs, plan);
    } else {
      undo(fs, place.folder, plan, false);
    }
    removeIfThere(fs, log);
    check(fs.syncDirectory(place.folder));
    return true;
  }
  return false;
}

}  // namespace lk
