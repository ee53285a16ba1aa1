#include "maintenance/Collection.h"

#include <optional>

#include "platform/DosError.h"
#include "platform/Numbers.h"

namespace lk {

namespace {

constexpr int kWholeFile = 1;       // a file written whole, or the counter read
constexpr int kCollectionFile = 2;  // the collection appended to

// One step of the cleanup after a failure. The user is told about the failure that stopped the save,
// which the caller rethrows; a cleanup step that fails as well (a double fault) is passed over so that
// the remaining steps still run and that first failure is the one reported.
template <typename Step>
void cleanupStep(Step step) {
  try {
    step();
  } catch (const DosError&) {
    // Dropped on purpose: the failure being cleaned up after is rethrown by the caller.
  }
}

void removeFile(Disk& disk, std::string_view name) {
  cleanupStep([&] {
    if (disk.exists(name)) disk.deleteFiles(name);  // looked up by name only: nothing is read
  });
}

// Writes a whole file anew in one store and flushes it to the disk. On a failure the partial file is
// removed again and the failure goes on to the caller.
void writeWholeFile(Disk& disk, std::string_view name, std::string_view bytes) {
  try {
    disk.openFile(name, 'O', kWholeFile);
    disk.writeBytes(kWholeFile, bytes);
    disk.syncFile(kWholeFile);
    disk.closeFile(kWholeFile);
  } catch (const DosError&) {  // rethrown after the cleanup: the error handler still gets it
    disk.closeAll();
    removeFile(disk, name);
    throw;
  }
}

// Puts a file back to the length it had, or removes it when it did not exist.
void cutBack(Disk& disk, std::string_view name, std::optional<std::int64_t> oldSize) {
  if (oldSize) {
    cleanupStep([&] { disk.truncateFile(name, *oldSize); });
  } else {
    removeFile(disk, name);
  }
}

// Renames `from` over `to`. The rename itself is one step; when the failure is reported after it
// (while making the directory durable) the new name is in place all the same: the save then goes on
// and that failure is kept in `late`, to be reported at its end. Otherwise the failure goes on.
void renameOver(Disk& disk, std::string_view from, std::string_view to, std::optional<DosError>& late) {
  try {
    disk.renameFile(from, to);
  } catch (const DosError& e) {  // rethrown, or kept in `late` and thrown at the end
    bool stillThere = true;
    cleanupStep([&] { stillThere = disk.fileSize(from).has_value(); });
    if (stillThere) throw;
    if (!late) late = e;
  }
}

// A file the system may not change (marked read-only) must stay refused even though the new one
// comes in by a rename, which would pass over the mark: the file is opened for appending, which
// changes nothing, and the refusal is the usual failure. A missing file is no refusal.
void requireWritable(Disk& disk, std::string_view name) {
  if (!disk.fileSize(name)) return;
  disk.openFile(name, 'A', kWholeFile);
  disk.closeFile(kWholeFile);
}

}  // namespace

std::vector<Text> storedLines(std::string_view cells) {
  std::vector<Text> lines;
  for (std::size_t i = 0; i < cells.size(); i += kLineWidth) lines.emplace_back(cells.substr(i, kLineWidth));
  for (Text& line : lines)
    if (line == "*") line += ' ';
  return lines;
}

Text testBytes(long long number, const std::vector<Text>& lines) {
  Text bytes = recordBytes(number, "@");
  for (const Text& line : lines) bytes += recordBytes(number, line);
  bytes += recordBytes(number, "*");
  return bytes;
}

long long recordNumber(const Record& r) { return roundHalfEven(r.number); }

namespace {

// Room for a collection's bytes: each record's text with its number, comma, quotes and line end.
std::size_t bytesFor(const Records& records) {
  std::size_t n = 0;
  for (const Record& r : records) n += r.text.size() + 12;
  return n;
}

}  // namespace

Text collectionBytes(const Records& records) {
  Text bytes;
  bytes.reserve(bytesFor(records));
  for (const Record& r : records) appendRecordBytes(bytes, recordNumber(r), r.text);
  return bytes;
}

Rebuilt collectionWithout(const Records& records, long long deleted) {
  Rebuilt out;
  out.bytes.reserve(bytesFor(records));
  long long c = 1;
  for (const Record& r : records) {
    if (recordNumber(r) == deleted) continue;
    appendRecordBytes(out.bytes, c, r.text);
    if (r.text == "*") ++c;
  }
  out.count = c - 1;
  return out;
}

Records readCollection(Disk& disk, std::string_view name, int file) {
  Records records;
  disk.openFile(name, 'I', file);
  while (!disk.atEnd(file)) records.push_back(readRecord(disk, file));
  disk.closeFile(file);
  return records;
}

long long readCount(Disk& disk) {
  long long count = 0;
  disk.openFile(files::kCounter, 'I', kWholeFile);
  while (!disk.atEnd(kWholeFile)) count = roundHalfEven(disk.readNumber(kWholeFile));
  disk.closeFile(kWholeFile);
  return count;
}

void appendTest(Disk& disk, long long number, const std::vector<Text>& lines) {
  const Text records = testBytes(number, lines);
  requireWritable(disk, files::kCounter);
  const std::optional<std::int64_t> oldSize = disk.fileSize(files::kCollection);

  // The new counter first: it needs disk space, and nothing has changed yet if it fails.
  writeWholeFile(disk, files::kCounterTemp, countBytes(number));

  // All records of the test in one store. A short store leaves part of them in the file: cut back.
  try {
    disk.openFile(files::kCollection, 'A', kCollectionFile);
    disk.writeBytes(kCollectionFile, records);
    disk.syncFile(kCollectionFile);
    disk.closeFile(kCollectionFile);
  } catch (const DosError&) {  // rethrown after the cleanup: the error handler still gets it
    disk.closeAll();
    cutBack(disk, files::kCollection, oldSize);
    removeFile(disk, files::kCounterTemp);
    throw;
  }

  // The counter follows in one step; if it cannot, the test goes again.
  std::optional<DosError> late;
  try {
    renameOver(disk, files::kCounterTemp, files::kCounter, late);
  } catch (const DosError&) {  // rethrown after the cleanup: the error handler still gets it
    cutBack(disk, files::kCollection, oldSize);
    removeFile(disk, files::kCounterTemp);
    throw;
  }
  if (late) throw *late;
}

void replaceCollection(Disk& disk, const Rebuilt& next, const Records& old) {
  requireWritable(disk, files::kCollection);
  requireWritable(disk, files::kCounter);
  // Everything that needs disk space is written before the first rename. A TEST.TMP left by an
  // earlier failure is simply replaced: TEST.TXT is always whole, so it holds nothing lost.
  writeWholeFile(disk, files::kCollectionTemp, next.bytes);
  try {
    writeWholeFile(disk, files::kCounterTemp, countBytes(next.count));
  } catch (const DosError&) {  // rethrown after the cleanup: the error handler still gets it
    removeFile(disk, files::kCollectionTemp);
    throw;
  }

  std::optional<DosError> late;
  try {
    renameOver(disk, files::kCollectionTemp, files::kCollection, late);
  } catch (const DosError&) {  // rethrown after the cleanup: the error handler still gets it
    removeFile(disk, files::kCollectionTemp);
    removeFile(disk, files::kCounterTemp);
    throw;
  }
  try {
    renameOver(disk, files::kCounterTemp, files::kCounter, late);
  } catch (const DosError&) {  // rethrown after the cleanup: the error handler still gets it
    // TEST.TXT is already the new collection while RAPORT still counts the old one: the old
    // collection goes back in the same careful way (its space has just been freed).
    cleanupStep([&] {
      std::optional<DosError> ignored;
      writeWholeFile(disk, files::kCollectionTemp, collectionBytes(old));
      renameOver(disk, files::kCollectionTemp, files::kCollection, ignored);
    });
    removeFile(disk, files::kCounterTemp);
    throw;
  }
  if (late) throw *late;
}

void finishInterruptedSave(Disk& disk) {
  try {
    // A TEST.TMP never holds anything that TEST.TXT lacks: it only ever stood before a rename.
    removeFile(disk, files::kCollectionTemp);
    if (!disk.exists(files::kCounterTemp)) return;
    disk.openFile(files::kCounterTemp, 'I', kWholeFile);
    const long long wanted = disk.atEnd(kWholeFile) ? -1 : roundHalfEven(disk.readNumber(kWholeFile));
    disk.closeFile(kWholeFile);
    long long have = 0;
    for (const Record& r : readCollection(disk, files::kCollection, kWholeFile))
      if (r.text == "*") ++have;
    // The new count was written before the collection changed: it belongs to the collection only
    // once the collection has as many end markers.
    if (have == wanted)
      disk.renameFile(files::kCounterTemp, files::kCounter);
    else
      removeFile(disk, files::kCounterTemp);
  } catch (const DosError&) {
    // Whatever cannot be read or renamed here is left for the start-up checks and the screens,
    // which report it the usual way.
    disk.closeAll();
  }
}

}  // namespace lk
