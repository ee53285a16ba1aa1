// The one way the collection's files change: a save transaction. Its steps (add bytes at the end of a
// file, replace a file whole) are collected first; commit() then writes down in a save log, before the
// first byte changes, what undoes each of them, makes the changes, and ends with the log's removal.
//
// At every moment the files can be brought back to all old or all new from what is on the disk:
//
//   1. The log is written and made durable ("prepared"). It names every file a step touches and how
//      to undo it: the length a file had before bytes were added at its end (and the bytes a byte 26
//      tail held there), the temporary file that holds a replacement, the second name that keeps the
//      replaced file.
//   2. Additions are made in place and flushed; replacements are written whole beside their targets
//      (or were drafted before the save began, without names) and flushed; the old files get their
//      second names.
//   3. The log is renamed to its committed name: from here on the save is finished, never undone.
//   4. The replacements are renamed over their targets, the second names and the log go.
//
// recoverSave() reads what a log says and acts: a prepared log is undone (additions cut back, the
// temporary files removed), a committed one is finished. It is what a failing commit() runs on its
// own files before it reports the failure, and what the start-up runs on what a killed program left;
// it can itself be stopped at any step and run again. It touches only the place's own files and the
// save's temporary names beside them, and only when the whole log names nothing else.
//
// A transaction holds an exclusive lock of the collection (the real TEST.TXT, links looked through)
// from before it reads anything until its end, so that trainers sharing a class folder take turns
// (collection/CollectionLock.h). The log is written and read by collection/SaveLog.h, which also
// decides whether a log found in the folder can be trusted.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collection/CollectionLock.h"
#include "platform/Clock.h"
#include "platform/DosError.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"

namespace lk {

// How long a save waits for another trainer's save before it gives up.
inline constexpr Nanos kLockPatience = 10'000'000'000;

// The file a name leads to: symbolic links looked through, each relative target taken from the folder
// of its link. A name that leads nowhere is given back as far as it goes.
std::string realPathOf(FileSystem& fs, const std::string& name);

// Where a set of collection files is: the folder of the save log (that of the real collection file)
// and the files, each as a path the file system takes.
struct SavePlace {
  std::string folder;                   // "" for the directory of the file system itself
  std::string collection;               // the real TEST.TXT (it may not exist yet)
  std::vector<std::string> companions;  // the other files its saves replace (the real RAPORT)
  // Every file a save of this place may change, the collection first.
  std::vector<std::string> files() const;
};

// Streams a replacement's bytes into its temporary file; a store the disk does not take in full is
// the usual disk-full failure.
class FileSink {
 public:
  virtual ~FileSink() = default;
  virtual void write(std::string_view bytes) = 0;
};
using ContentWriter = std::function<void(FileSink&)>;

namespace save {
class Descriptor;
}

// A replacement's bytes made before its save begins, before the lock is had: a file without a name in
// the folder of the file it is to replace, which neither a kill nor a power cut can leave behind. The
// save takes it in place of running a writer (SaveTransaction::replace) and names it as it names
// its own new files; dropped, it is gone. Its bytes are sent on their way to the disk as they are
// made, so that the save's flush of it finds little left to do.
class DraftFile {
 public:
  DraftFile();
  ~DraftFile();
  DraftFile(DraftFile&&) noexcept;
  DraftFile& operator=(DraftFile&&) noexcept;

  // Runs `write` into a new unnamed file beside `path`. No draft (nothing is kept) where the file
  // system makes no unnamed files, when a store or the write-back fails, or when `write` returns
  // false: the save then makes the file itself and reports what is wrong. Never throws a DosError.
  static DraftFile make(FileSystem& fs, const std::string& path, const std::function<bool(FileSink&)>& write);
  explicit operator bool() const { return file_ != nullptr; }

 private:
  friend class SaveTransaction;
  std::unique_ptr<save::Descriptor> file_;
  std::string path_;
};

class SaveTransaction {
 public:
  // Waits for the lock (at most `patience`), then finishes or undoes whatever an interrupted save of
  // this place left. A lock not had in time is an access refusal (DosError 75).
  SaveTransaction(FileSystem& fs, SavePlace place, Nanos patience = kLockPatience);
  ~SaveTransaction();
  SaveTransaction(const SaveTransaction&) = delete;
  SaveTransaction& operator=(const SaveTransaction&) = delete;

  // Steps name only the files of the place; bytes are added only to the collection.
  // Bytes for the end of an existing file. A byte 26 at its end (alone or among line ends only) goes
  // first, since it would hide what follows from every reader; a last line without its line end
  // gets one.
  void append(std::string path, Text bytes);
  // A new file whole in place of `path` (which may not exist yet), keeping the old one's permissions,
  // owner and group as far as they may be set. Writers run in the order they were added, each after
  // the one before has finished.
  void replace(std::string path, ContentWriter write);
  void replace(std::string path, Text bytes);
  // The same with bytes made ahead for this very path; only the old file's modes are still taken.
  void replace(DraftFile draft);
  // The replaced files stay under `name` + ".BAK" beside their new ones instead of being removed.
  void keepBackups() { keep_backups_ = true; }

  // Makes every step, or none: a failure is undone from the save log before it is thrown on.
  // `committed` runs once the steps are in for good, before the leftovers (second names, the log)
  // are removed; a failure in that removal is still thrown after it.
  void commit(const std::function<void()>& committed = {});

 private:
  struct Step;
  struct Work;
  // The steps of a commit, in their order.
  void plan(Work& work);
  void writeLog(Work& work);
  void makeChanges(Work& work);
  void bringIn(Work& work);
  void clearUp(Work& work);
  [[noreturn]] void abandon(Work& work, const DosError& failure);
  // The recovery once more after a failure; when it fails too, the first failure is thrown.
  void recoverAfter(const DosError& failure);

  FileSystem& fs_;
  SavePlace place_;
  std::unique_ptr<save::CollectionLock> lock_;
  std::vector<Step> steps_;
  unsigned names_ = 0;  // temporary names given so far: with the process number, unique in the folder
  bool keep_backups_ = false;
};

// What recoverSave throws for a file under a save log's name that it cannot act on: an access
// refusal, with the file as the error log names it (absolute, unprintable bytes shown as \xNN).
struct SaveLogInTheWay : DosError {
  explicit SaveLogInTheWay(std::string shownFile, int where = __builtin_LINE())
      : DosError(dos::kPermissionDenied, where), file(std::move(shownFile)) {}
  std::string file;
};

// Finishes or undoes the save a log in the place's folder describes, and removes the log. Returns
// whether there was one. Throws DosError when it cannot (the log stays for the next try), and when
// the file under the log's name is no log that a save of this place wrote: a name in it that is not
// one of the place's files or the save's temporary names beside them, a length longer than its file,
// a folder or a link in its place. Such a file is left as it is, and the error log says why.
bool recoverSave(FileSystem& fs, const SavePlace& place);

// Whether a folder holds a save log of ours (prepared or committed).
bool hasSaveLog(FileSystem& fs, const std::string& folder);

// The names of the files a save makes and removes again: none of them is ever left after a save or
// a recovery has ended. For tests that look for leftovers.
bool isSaveFileName(std::string_view name);

}  // namespace lk
