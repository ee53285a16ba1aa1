// How every reader of the collection splits it into tests: the test screen, the deletion's count, the
// start-up checks and the teacher's converter all go by these rules, so that a test the editor stores
// is the same test wherever it is read.
//
// A test is a run of records: its first record (the start marker, "@"), which is not a text line, then
// its text lines, then its end marker, the record whose text is exactly "*". Nothing else ends a test:
// a line may start with stars or be a lone "@". A lone "@" opens a new test only when its number
// differs from the open test's, which is what a save that stopped part-way leaves (the editor gives
// every record of a test the same number).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "collection/Records.h"
#include "platform/Text.h"

namespace lk {

namespace marker {
inline constexpr std::string_view kStart = "@";
inline constexpr std::string_view kEnd = "*";
}  // namespace marker

inline bool isEndMarker(std::string_view text) { return text == marker::kEnd; }

struct StoredLineRecord {
  Text text;
  long long number = 0;
  std::size_t record = 0;  // its place in the file, from 1
};

struct StoredTest {
  long long number = 0;    // the number its first record carries
  std::size_t record = 0;  // the place of its first record, from 1
  Text opening;            // the text of its first record: the start marker in a whole test
  std::vector<StoredLineRecord> lines;
  bool ended = false;  // its end marker was read
};

struct ReadTests {
  std::vector<StoredTest> tests;
  std::vector<std::size_t> strayEndMarkers;  // places of end markers with no test open
};

// Splits records read in file order into tests.
class TestReader {
 public:
  void take(long long number, Text text);
  ReadTests finish() { return std::move(read_); }

 private:
  ReadTests read_;
  bool open_ = false;
  std::size_t place_ = 0;
};

ReadTests readTests(const std::vector<Record>& records);

}  // namespace lk
