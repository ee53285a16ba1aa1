// The test collection as the maintenance screens change it: the bytes of a new test, the collection
// rebuilt without one test, and the careful saves that store them.
//
// A save never leaves the collection half written. TEST.TXT and RAPORT are each, at every moment,
// either wholly old or wholly new, and a failure before the end puts back whatever had already changed,
// so that RAPORT always counts the end markers of TEST.TXT. The failure itself still reaches the error
// handler, after the cleanup.
#pragma once

#include <string_view>
#include <vector>

#include "platform/Disk.h"
#include "platform/Text.h"
#include "spelling/Records.h"

namespace lk {

namespace files {
inline constexpr std::string_view kCollection = "TEST.TXT";
inline constexpr std::string_view kCollectionTemp = "TEST.TMP";
inline constexpr std::string_view kCounter = "RAPORT";
// The new counter is made here, in the same directory, and renamed over RAPORT.
inline constexpr std::string_view kCounterTemp = "RAPORT.TMP";
}  // namespace files

inline constexpr int kLineWidth = 68;
inline constexpr int kMaxLines = 18;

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
struct Rebuilt {
  Text bytes;
  long long count = 0;
};
Rebuilt collectionWithout(const Records& records, long long deleted);

// Reads every record of a file (records to its end) through file number `file`, and closes it.
Records readCollection(Disk& disk, std::string_view name, int file);

// The last number of the counter file, 0 when it holds none.
long long readCount(Disk& disk);

// Stores a new test behind the others and the counter `number` with it, all or nothing.
void appendTest(Disk& disk, long long number, const std::vector<Text>& lines);

// Replaces the collection and the counter by a rebuilt one, all or nothing. `old` is what TEST.TXT
// held (as read), kept to put it back should the counter refuse to follow.
void replaceCollection(Disk& disk, const Rebuilt& next, const Records& old);

// At start-up: completes a save or deletion that was interrupted (the power failed, the program was
// killed) between storing the new collection and renaming the new counter over RAPORT, and removes
// what an interrupted one left behind, so that RAPORT counts the collection again.
void finishInterruptedSave(Disk& disk);

}  // namespace lk
