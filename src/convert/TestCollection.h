// The test collection in both of its forms: the teacher's UTF-8 source (one test per block of lines,
// blocks separated by an empty line, "#" lines are comments, and the comment right above a test's first
// line, "# Title [kind]", names it) and the trainer's TEST.TXT and RAPORT.
//
// A source line is one stored line, that is one row of the test on the screen. Every line of a test
// but its last is filled with blanks to 68 characters, as the test editor does for a line ended with
// ENTER; the last line is stored as written. Lines the records cannot hold are refused. The record
// form, the limits and the gap rule are the trainer's own (collection/).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "convert/SourceText.h"
#include "platform/Text.h"

namespace lk::convert {

struct StoredLine {
  Text text;                   // Mazovia bytes
  std::size_t sourceLine = 0;  // where it came from, for messages
};

struct TestText {
  long number = 0;
  std::size_t sourceLine = 0;  // the first line of the test (its start marker in a TEST.TXT)
  std::string title;           // UTF-8, from the source's title line; empty when there is none
  std::string kind;            // as the title line names it: "u/ó", "ch/h", "rz/ż", "wszystkie" or ""
  std::vector<StoredLine> lines;
  std::vector<Text> texts() const;
};

// The tests of a UTF-8 source, numbered 1.. in order, their lines filled as the editor stores them.
// Every fault of the source is refused at once. A title line that names no kind is a warning, added
// to `warnings` when given; typographic punctuation is counted in `mapped`.
std::vector<TestText> parseTestSource(std::string_view utf8, std::string_view name,
                                      std::vector<std::string>* warnings = nullptr, Mapped* mapped = nullptr);

// The records of TEST.TXT for these tests, and RAPORT, the one record holding the count.
Text testFileBytes(const std::vector<TestText>& tests);
Text countFileBytes(std::size_t count);

// What would make a test unusable in a kind: a line wider than the screen's 72 cells, more gaps than
// the trainer keeps, or no gap in any kind; and a test that gives fewer than ten choices of the kind
// its title names (of each of the three for "wszystkie"). One message per finding, placed like a
// Failure.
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
  std::size_t testCount = 0;
  std::size_t lineCount = 0;
  std::string kinds;  // how many tests of each kind the title lines name: "u/ó 20, ch/h 20, ..."
  std::vector<TestText> parsed;
  std::string mapped;  // what typographic punctuation was taken as, once for the whole source
};
CollectionFiles buildCollection(std::string_view utf8, std::string_view name);

// A TEST.TXT read back as tests, as the trainer reads its records (the file at `path`). A record out of
// the order of start marker, lines, end marker (as a failed save of an old program or another tool may
// leave) gives a warning; so do bytes the trainer's writer would not have written.
Collection readTestFile(const std::string& path);

// The tests as a UTF-8 source that parseTestSource reads back into the same records: the filling
// blanks of the lines are left off, a line of blanks only is shown as one blank. Above each test a
// comment gives its number and its choices in each kind (a «ch», «rz» or «sz» counts once), then its
// title line: the source's own, or, for a TEST.TXT, the test's number with the kind it has most
// choices in.
std::string listCollection(const Collection& collection, std::string_view name);

}  // namespace lk::convert
