#include "convert/TestCollection.h"

#include <fstream>
#include <iterator>
#include <map>

#include "collection/Collection.h"
#include "collection/Format.h"
#include "collection/Kinds.h"
#include "collection/Records.h"
#include "collection/TestReader.h"
#include "convert/Failure.h"
#include "convert/SourceText.h"
#include "platform/Disk.h"
#include "platform/DosError.h"
#include "platform/backends/PosixFileSystem.h"

namespace lk::convert {

namespace {

constexpr std::string_view kAllKinds = "wszystkie";
constexpr std::uint8_t kOpenQuote = 174;   // «
constexpr std::uint8_t kCloseQuote = 175;  // »
constexpr std::size_t kFewestDecisions = 10;
constexpr std::uint8_t kHardBlank = 255;

bool blanksOnly(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

std::string mazoviaCharacter(char c) { return describeCharacter(cp::kGlyph[static_cast<std::uint8_t>(c)]); }

// Notes what a stored line cannot hold; the column is that of the offending character.
void checkStoredLine(std::string_view line, std::string_view name, std::size_t lineNumber, Faults& faults) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"')
      faults.add(name, lineNumber, i + 1, "a double quote cannot be stored in a test (it closes the record's text)");
    // « and » are beyond what the editor takes, but the test screen shows them, and quoted speech
    // needs them.
    else if (byteAt(line, i) > limits::kLastTextCode && byteAt(line, i) != kOpenQuote && byteAt(line, i) != kCloseQuote)
      faults.add(
          name, lineNumber, i + 1,
          "character " + mazoviaCharacter(line[i]) + " cannot be stored in a test (the editor takes none above ż)");
  }
  if (line.size() > limits::kLineWidth)
    faults.add(name, lineNumber, limits::kLineWidth + 1,
               "line of " + std::to_string(line.size()) + " characters; a stored line holds at most 68");
}

void closeTest(TestText& t, std::string_view name, Faults& faults) {
  if (blanksOnly(t.lines.back().text))
    faults.add(name, t.lines.back().sourceLine, 0,
               "line of blanks only at the end of a test (tests are separated by an empty line)");
  for (std::size_t i = 0; i + 1 < t.lines.size(); ++i) t.lines[i].text.resize(limits::kLineWidth, ' ');
  // A last line of a lone star would read as the end marker; the editor stores it with a blank behind.
  if (isEndMarker(t.lines.back().text)) t.lines.back().text += ' ';
}

// "# Title [kind]" as title and kind; a comment without a kind in brackets is all title, and said to be.
void readTitle(std::string_view comment, TestText& t, std::string_view name, std::size_t lineNumber, Faults& faults,
               std::vector<std::string>* warnings) {
  std::string text = toUtf8(comment.substr(1));
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  const std::size_t open = text.rfind(" [");
  if (text.ends_with(']') && open != std::string::npos) {
    t.kind = text.substr(open + 2, text.size() - open - 3);
    text.erase(open);
    if (t.kind != kAllKinds && kindOfName(t.kind) == 0)
      faults.add(name, lineNumber, 0, "unknown kind [" + t.kind + "]: u/ó, ch/h, rz/ż or wszystkie");
  } else if (warnings != nullptr) {
    warnings->push_back(placed(
        name, lineNumber, 0,
        "warning: the title \"" + text + "\" names no kind; end it with [u/ó], [ch/h], " + "[rz/ż] or [wszystkie]"));
  }
  t.title = text;
}

// The choices a test gives in a kind: each gap, a two-letter one counted once.
std::size_t decisionsOf(const TestText& t, char kindCode) {
  std::size_t n = 0;
  for (const StoredLine& line : t.lines) n += layOutLine(line.text, kindCode).decisions;
  return n;
}

std::string readRaw(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

std::vector<Text> TestText::texts() const {
  std::vector<Text> out;
  for (const StoredLine& l : lines) out.push_back(l.text);
  return out;
}

std::vector<TestText> parseTestSource(std::string_view utf8, std::string_view name, std::vector<std::string>* warnings,
                                      Mapped* mapped) {
  Faults faults;
  std::vector<TestText> tests;
  bool inTest = false;
  bool tooLong = false;
  const SourceLine* lastComment = nullptr;  // the comment right above the current line, if any
  std::vector<SourceLine> lines = readSourceLines(utf8, name, faults, mapped);
  // A hard blank, which word processors put after one-letter words, is no character a test holds.
  for (SourceLine& line : lines)
    for (char& c : line.text)
      if (static_cast<std::uint8_t>(c) == kHardBlank) {
        c = ' ';
        if (mapped != nullptr) mapped->add(U'\u00A0');
      }
  for (const SourceLine& line : lines) {
    if (line.text.starts_with('#')) {
      lastComment = &line;
      continue;
    }
    const SourceLine* title = lastComment;
    lastComment = nullptr;
    if (line.text.empty()) {
      if (inTest) closeTest(tests.back(), name, faults);
      inTest = false;
      continue;
    }
    checkStoredLine(line.text, name, line.number, faults);
    if (!inTest) {
      if (tests.size() == limits::kMaxTests) {
        faults.add(name, line.number, 0, "more than 999 tests");
        break;
      }
      if (blanksOnly(line.text))
        faults.add(name, line.number, 0,
                   "line of blanks only at the start of a test (tests are separated by an empty line)");
      tests.push_back({static_cast<long>(tests.size() + 1), line.number, {}, {}, {}});
      tooLong = false;
      if (title != nullptr && title->number + 1 == line.number)
        readTitle(title->text, tests.back(), name, title->number, faults, warnings);
      inTest = true;
    }
    TestText& t = tests.back();
    if (t.lines.size() == limits::kMaxLines) {
      if (!tooLong)
        faults.add(name, line.number, 0,
                   "test " + std::to_string(t.number) + " (from line " + std::to_string(t.sourceLine) +
                       ") has more than 18 lines");
      tooLong = true;  // one message for the test, however many lines follow
      continue;
    }
    t.lines.push_back({line.text, line.number});
  }
  if (inTest) closeTest(tests.back(), name, faults);
  faults.check();
  return tests;
}

Text testFileBytes(const std::vector<TestText>& tests) {
  Text out;
  for (const TestText& t : tests) out += testBytes(t.number, t.texts());
  return out;
}

Text countFileBytes(std::size_t count) { return countBytes(static_cast<long long>(count)); }

std::vector<std::string> checkTest(const TestText& test, std::string_view name) {
  std::vector<std::string> found;
  std::size_t allGaps = 0;
  for (char kindCode : kind::kAll) {
    const std::string label = "the " + std::string(kindName(kindCode)) + " test";
    std::size_t gaps = 0;
    for (const StoredLine& line : test.lines) {
      const LineLayout layout = layOutLine(line.text, kindCode);
      gaps += layout.gaps;
      if (!layout.fits())
        found.push_back(placed(name, line.sourceLine, 0,
                               "warning: " + std::to_string(layout.cells) + " cells in " + label +
                                   " (72 fit on a row); the trainer refuses this test for that kind"));
    }
    if (gaps > limits::kMaxGaps)
      found.push_back(placed(name, test.sourceLine, 0,
                             "warning: " + std::to_string(gaps) + " gaps in " + label + " (the trainer keeps 200)"));
    allGaps += gaps;
  }
  if (allGaps == 0)
    found.push_back(placed(name, test.sourceLine, 0, "warning: no letter of u/ó, ch/h or rz/ż to hide in this test"));
  std::vector<char> named;
  if (test.kind == kAllKinds)
    named.assign(kind::kAll.begin(), kind::kAll.end());
  else if (const char k = kindOfName(test.kind); k != 0)
    named.push_back(k);
  for (char k : named)
    if (const std::size_t d = decisionsOf(test, k); d < kFewestDecisions && allGaps > 0)
      found.push_back(placed(name, test.sourceLine, 0,
                             "warning: test " + std::to_string(test.number) + " gives " + std::to_string(d) +
                                 (d == 1 ? " choice" : " choices") + " of " + std::string(kindName(k)) +
                                 " (a test of its kind should give at least 10)"));
  return found;
}

CollectionFiles buildCollection(std::string_view utf8, std::string_view name) {
  std::vector<std::string> titleWarnings;
  Mapped mapped;
  std::vector<TestText> tests = parseTestSource(utf8, name, &titleWarnings, &mapped);
  CollectionFiles files{
      testFileBytes(tests), countFileBytes(tests.size()), std::move(titleWarnings), tests.size(), 0, {}, {},
      mapped.summary()};
  std::map<std::string, std::size_t> kinds;
  for (const TestText& t : tests) {
    for (std::string& w : checkTest(t, name)) files.warnings.push_back(std::move(w));
    files.lineCount += t.lines.size();
    if (!t.kind.empty()) ++kinds[t.kind];
  }
  for (std::string_view k : {"u/ó", "ch/h", "rz/ż", "wszystkie"}) {
    auto it = kinds.find(std::string(k));
    if (it == kinds.end()) continue;
    if (!files.kinds.empty()) files.kinds += ", ";
    files.kinds += std::string(k) + " " + std::to_string(it->second);
  }
  files.parsed = std::move(tests);
  return files;
}

Collection readTestFile(const std::string& path) {
  PosixFileSystem folder(folderOf(path));
  Disk disk(folder);
  const std::string name = baseOf(path);
  Collection c;
  auto warn = [&](std::size_t record, const std::string& what) {
    c.warnings.push_back(placed(path, record, 0, "warning: " + what));
  };
  Records records;
  try {
    disk.openFile(name, 'I', 1);
    while (!disk.atEnd(1)) records.push_back(readRecord(disk, 1));
    disk.closeAll();
  } catch (const DosError& e) {
    disk.closeAll();
    if (e.number != dos::kInputPastEnd) throw Failure(path + ": cannot read: " + describeDosError(e.number));
    warn(records.size() + 1, "the file ends inside a record; what stands before it is listed");
  }
  // The trainer's reader is forgiving; a file it reads the same way but that its writer would not
  // have written is worth knowing about.
  std::string raw = readRaw(path);
  if (std::size_t eof = raw.find('\x1A'); eof != std::string::npos) raw.resize(eof);
  const Text canonical = collectionBytes(records);
  if (raw != canonical) {
    std::size_t at = 0;
    while (at < raw.size() && at < canonical.size() && raw[at] == canonical[at]) ++at;
    std::size_t line = 1;
    for (std::size_t i = 0; i < at; ++i) line += raw[i] == '\n' ? 1u : 0u;
    warn(line, "not as the trainer writes its records from here on (record form number,\"text\", CR LF)");
  }

  // Split as the trainer splits it; what it would not show, or shows other than the editor stored
  // it, is told.
  const ReadTests read = readTests(records);
  for (std::size_t place : read.strayEndMarkers) warn(place, "end marker without a test");
  for (const StoredTest& stored : read.tests) {
    const long number = static_cast<long>(stored.number);
    TestText t{number, stored.record, {}, {}, {}};
    if (stored.opening != marker::kStart)
      warn(stored.record, "test " + std::to_string(number) + " has no start marker; the trainer does not show " +
                              "its first record (\"" + toUtf8(stored.opening) + "\")");
    if (number != static_cast<long>(c.tests.size() + 1))
      warn(stored.record,
           "test numbered " + std::to_string(number) + " stands in place " + std::to_string(c.tests.size() + 1));
    for (const StoredLineRecord& line : stored.lines) {
      if (line.number != stored.number)
        warn(line.record, "record number " + std::to_string(line.number) + " inside test " + std::to_string(number));
      t.lines.push_back({line.text, line.record});
    }
    if (stored.ended && t.lines.empty()) warn(stored.record, "test " + std::to_string(number) + " has no lines");
    if (!stored.ended) warn(stored.record, "test " + std::to_string(number) + " has no end marker");
    c.tests.push_back(std::move(t));
  }
  return c;
}

std::string listCollection(const Collection& collection, std::string_view name) {
  const std::size_t n = collection.tests.size();
  std::string out = "# " + std::string(name) + ": " + std::to_string(n) + (n == 1 ? " test" : " tests") + "\n";
  for (const TestText& t : collection.tests) {
    out += "\n# Test " + std::to_string(t.number) + ": choices";
    char most = kind::kUO;
    std::size_t mostDecisions = 0;
    for (char k : kind::kAll) {
      const std::size_t d = decisionsOf(t, k);
      out += std::string(k == kind::kUO ? " " : ", ") + std::string(kindName(k)) + " " + std::to_string(d);
      if (d > mostDecisions) most = k, mostDecisions = d;
    }
    out += "\n# " + (t.title.empty() ? "Test " + std::to_string(t.number) : t.title) + " [" +
           (t.kind.empty() ? std::string(kindName(most)) : t.kind) + "]\n";
    for (std::size_t i = 0; i < t.lines.size(); ++i) {
      std::string_view text = t.lines[i].text;
      if (i + 1 < t.lines.size()) {
        text = text.substr(0, text.find_last_not_of(' ') + 1);
        if (text.empty()) text = " ";
      }
      out += toUtf8(text);
      out += '\n';
    }
  }
  return out;
}

}  // namespace lk::convert
