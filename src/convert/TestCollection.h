// The test collection in both of its forms: the teacher's UTF-8 source (one test per block of lines,
// blocks separated by an empty line, "#" lines are comments) and the trainer's TEST.TXT and RAPORT.
//
// A source line is one stored line, that is one row of the test on the screen. Every line of a test
// but its last is filled with blanks to 68 characters, as the test editor does for a line ended with
// ENTER; the last line is stored as written. Lines the records cannot hold are refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Text.h"

namespace lk::convert {

inline constexpr std::size_t kLineLength = 68;  // characters of a stored line
inline constexpr std::size_t kMaxLines = 18;    // stored lines of a test
inline constexpr std::size_t kMaxTests = 999;   // the trainer finds a text line's start for 3 digits

struct StoredLine {
  Text text;                   // Mazovia bytes
  std::size_t sourceLine = 0;  // where it came from, for messages
};

struct TestText {
  long number = 0;
  std::size_t sourceLine = 0;  // the first line of the test (its start marker in a TEST.TXT)
  std::vector<StoredLine> lines;
};

// The tests of a UTF-8 source, numbered 1.. in order, their lines filled as the editor stores them.
std::vector<TestText> parseTestSource(std::string_view utf8, std::string_view name);

// The records of TEST.TXT for these tests: for each, the start marker "@", its lines and the end
// marker "*", all under the test's number; and RAPORT, the one record holding the count.
Text testFileBytes(const std::vector<TestText>& tests);
Text countFileBytes(std::size_t count);

// What would make a test unusable in a kind: a line wider than the screen's 72 cells, more gaps than
// the trainer keeps, or no gap in any kind. One message per finding, placed like a Failure.
std::vector<std::string> checkTest(const TestText& test, std::string_view name);

struct Collection {
  std::vector<TestText> tests;
  std::vector<std::string> warnings;
};

// Both files built from a source, with the warnings of checkTest for every test.
struct CollectionFiles {
  Text tests;  // TEST.TXT
  Text count;  // RAPORT
  std::vector<std::string> warnings;
};
CollectionFiles buildCollection(std::string_view utf8, std::string_view name);

// A TEST.TXT read back as tests. A line that is no record is refused; a record out of the order of
// start marker, lines, end marker (as a failed save or another tool may leave) gives a warning.
Collection readTestFile(std::string_view bytes, std::string_view name);

// The tests as a UTF-8 source that parseTestSource reads back into the same records: the filling
// blanks of the lines are left off, a line of blanks only is shown as one blank.
std::string listCollection(const Collection& collection, std::string_view name);

}  // namespace lk::convert
