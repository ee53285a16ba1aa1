// The test collection as a whole: its tests in record form, the count, and the careful changes that
// the editor, the deletion and the converter make to it. Every change goes through one save
// transaction (collection/SaveTransaction.h): TEST.TXT and RAPORT are, at every moment a kill or a
// power cut can see, both the old files or both the new ones, and RAPORT counts the tests of
// TEST.TXT. A failure still reaches the error handler, after the files have been put back.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collection/Format.h"
#include "collection/Records.h"
#include "collection/SaveTransaction.h"
#include "platform/Disk.h"
#include "platform/Text.h"

namespace lk {

// The lines a typed text is stored as: consecutive slices of 68 cells, the last one shorter. A line
// that reads exactly "*" would be taken for an end marker by every reader, so it gets one trailing
// blank.
std::vector<Text> storedLines(std::string_view cells);

// The records of one test numbered `number`: the start marker, one record per line, the end marker.
Text testBytes(long long number, const std::vector<Text>& lines);

// A collection in record form, as read.
using Records = std::vector<Record>;

// The number a record carries, as a whole number.
long long recordNumber(const Record& r);

// The records as they would be written back, numbers and texts unchanged.
Text collectionBytes(const Records& records);

// The collection without every record numbered `deleted`, renumbered: every kept record gets the
// running number c, which starts at 1 and goes up after each record whose text is "*". The count is
// then c - 1, the number of end markers kept.
class Renumbering {
 public:
  explicit Renumbering(long long deleted) : deleted_(deleted) {}
  // Adds the record's bytes to `out` unless it is one of the deleted test's.
  void take(const Record& r, Text& out);
  void take(long long number, std::string_view text, Text& out);
  // The same for a record line in its plain form (collection/Collection.cpp), whose `tail` (the line
  // from the comma after its number to its line end) the new line keeps as it is: only the number
  // is written anew, and its digits only when it changes.
  void takePlain(long long number, std::string_view text, std::string_view tail, Text& out);
  long long count() const { return next_ - 1; }

 private:
  long long deleted_;
  long long next_ = 1;
  long long digitsOf_ = 0;  // the number whose digits are in digits_
  std::size_t digitCount_ = 0;
  char digits_[24] = {};
};
struct Rebuilt {
  Text bytes;
  long long count = 0;
};
Rebuilt collectionWithout(const Records& records, long long deleted);

// Reads every record of a file (records to its end) through file number `file`, and closes it.
Records readCollection(Disk& disk, std::string_view name, int file);

// The last number of the counter file, 0 when it holds none.
long long readCount(Disk& disk, std::string_view counter = files::kCounter);

// The names a collection goes by: the trainer's own, or the converter's outputs.
struct CollectionNames {
  std::string_view collection = files::kCollection;
  std::string_view counter = files::kCounter;
};

// Stores new tests behind the others, numbered on from the count that RAPORT holds when the
// collection is at last this program's to change, and RAPORT with them; all or nothing. Returns the
// number of the first. With `keepBackups` (the converter's append) the collection is replaced by a
// copy with the tests behind, so that the old one stays as TEST.TXT.BAK, RAPORT's as RAPORT.BAK.
long long appendTests(Disk& disk, const std::vector<std::vector<Text>>& tests, CollectionNames names = {},
                      bool keepBackups = false);
inline long long appendTest(Disk& disk, const std::vector<Text>& lines) { return appendTests(disk, {lines}); }

class DeletionDraft;

// Replaces the collection by itself without the records numbered `deleted`, renumbered, and RAPORT
// by its count; all or nothing. `saved` runs as soon as the deletion is in for good (a kill from
// then on loses nothing of it), before the save's leftovers go: the user need not wait for those.
// With a draft made for it that still fits, the new collection is the draft's.
void removeTest(Disk& disk, long long deleted, const std::function<void()>& saved = {}, DeletionDraft* draft = nullptr);

// A deletion's new collection made ahead, while the confirmed answer stands and before the save has
// the lock, so that the save itself has only its log, its flushes and its renames left: the same bytes
// as removeTest would write, in a file without a name beside the collection (collection/SaveTransaction.h,
// DraftFile), which nothing can leave behind. removeTest takes it only when the collection is still in
// the state the draft read, and makes its own otherwise: another trainer's save in between (which
// replaces the file or lengthens it) or any other change of the file is never lost. There is none
// where the file system makes no unnamed files or the collection is not all plain lines; making one
// never fails (a failure is the save's to meet and report).
class DeletionDraft {
 public:
  DeletionDraft(Disk& disk, long long deleted);
  ~DeletionDraft();
  DeletionDraft(const DeletionDraft&) = delete;
  DeletionDraft& operator=(const DeletionDraft&) = delete;
  bool made() const { return static_cast<bool>(file_); }

 private:
  friend void removeTest(Disk&, long long, const std::function<void()>&, DeletionDraft*);
  long long deleted_;
  std::string collection_, counter_;  // the real files, as the save finds them
  FileInfo source_;                   // the collection as it was read
  long long count_ = 0;
  DraftFile file_;
};

// Replaces the collection and its counter by new ones whole (the converter's build-tests), keeping
// the old ones as .BAK files when asked.
void replaceCollection(Disk& disk, const Text& collection, const Text& counter, CollectionNames names,
                       bool keepBackups);

// At start-up: finishes or undoes a save that a killed program, a power cut or a failure left
// half-made, so that RAPORT counts the collection again. It touches only files a save log of ours
// names; what it cannot do is left for the start-up checks and the screens to report. Gives the file
// under the save log's name that is in the way of every save (as the error log names it), if any.
std::optional<std::string> recoverInterruptedSave(Disk& disk);

// When TEST.TXT is missing but a copy of a whole collection lies beside it (what an interrupted
// renumbering of older data leaves as TEST.TMP): that copy's name, for the user to rename.
std::optional<std::string> wholeCollectionCopy(Disk& disk);

}  // namespace lk
