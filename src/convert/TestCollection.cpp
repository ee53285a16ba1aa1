#include "convert/TestCollection.h"

#include <charconv>

#include "convert/Failure.h"
#include "convert/Kinds.h"
#include "convert/SourceText.h"

namespace lk::convert {

namespace {

constexpr std::uint8_t kLastTestCode = 167;  // ż: the editor takes nothing above it

bool blanksOnly(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

std::string mazoviaCharacter(char c) {
  return describeCharacter(cp::kGlyph[static_cast<std::uint8_t>(c)]);
}

// Refuses what a stored line cannot hold; the column is that of the offending character.
void checkStoredLine(std::string_view line, std::string_view name, std::size_t lineNumber) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"')
      fail(name, lineNumber, i + 1, "a double quote cannot be stored in a test (it closes the record's text)");
    if (byteAt(line, i) > kLastTestCode)
      fail(name, lineNumber, i + 1,
           "character " + mazoviaCharacter(line[i]) + " cannot be stored in a test (the editor takes none above ż)");
  }
  if (line.size() > kLineLength)
    fail(name, lineNumber, kLineLength + 1,
         "line of " + std::to_string(line.size()) + " characters; a stored line holds at most 68");
  // The trainer takes a text line with "*" at the 4th, 5th or 6th place of its record for the end
  // marker; behind a record number of one to three digits those are the first three characters.
  if (std::size_t star = line.substr(0, 3).find('*'); star != std::string_view::npos)
    fail(name, lineNumber, star + 1,
         "\"*\" among the first three characters would be taken for the end of the test");
}

void closeTest(std::vector<TestText>& tests, std::string_view name) {
  TestText& t = tests.back();
  if (blanksOnly(t.lines.back().text))
    fail(name, t.lines.back().sourceLine, 0,
         "line of blanks only at the end of a test (tests are separated by an empty line)");
  for (std::size_t i = 0; i + 1 < t.lines.size(); ++i) t.lines[i].text.resize(kLineLength, ' ');
}

void appendRecord(Text& out, long number, std::string_view text) {
  out += std::to_string(number);
  out += ",\"";
  out += text;
  out += "\"\r\n";
}

struct Record {
  long number;
  Text text;
};

Record parseRecord(std::string_view line, std::string_view name, std::size_t lineNumber) {
  auto bad = [&](std::string_view why) -> Record {
    fail(name, lineNumber, 0, "not a record of the form number,\"text\" (" + std::string(why) + ")");
  };
  std::size_t comma = line.find(',');
  if (comma == std::string_view::npos) return bad("no comma");
  std::string_view digits = line.substr(0, comma);
  long number = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
    return bad("no whole number before the comma");
  std::string_view quoted = line.substr(comma + 1);
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return bad("text not in double quotes");
  std::string_view text = quoted.substr(1, quoted.size() - 2);
  if (text.find('"') != std::string_view::npos) return bad("a double quote inside the text");
  return {number, Text(text)};
}

}  // namespace

std::vector<TestText> parseTestSource(std::string_view utf8, std::string_view name) {
  std::vector<TestText> tests;
  bool inTest = false;
  for (SourceLine& line : readSourceLines(utf8, name)) {
    if (line.text.starts_with('#')) continue;
    if (line.text.empty()) {
      if (inTest) closeTest(tests, name);
      inTest = false;
      continue;
    }
    checkStoredLine(line.text, name, line.number);
    if (!inTest) {
      if (tests.size() == kMaxTests) fail(name, line.number, 0, "more than 999 tests");
      if (blanksOnly(line.text))
        fail(name, line.number, 0, "line of blanks only at the start of a test (tests are separated by an empty line)");
      tests.push_back({static_cast<long>(tests.size() + 1), line.number, {}});
      inTest = true;
    }
    TestText& t = tests.back();
    if (t.lines.size() == kMaxLines)
      fail(name, line.number, 0, "test " + std::to_string(t.number) + " (from line " + std::to_string(t.sourceLine) +
                                     ") has more than 18 lines");
    t.lines.push_back({std::move(line.text), line.number});
  }
  if (inTest) closeTest(tests, name);
  return tests;
}

Text testFileBytes(const std::vector<TestText>& tests) {
  Text out;
  for (const TestText& t : tests) {
    appendRecord(out, t.number, "@");
    for (const StoredLine& line : t.lines) appendRecord(out, t.number, line.text);
    appendRecord(out, t.number, "*");
  }
  return out;
}

Text countFileBytes(std::size_t count) { return std::to_string(count) + "\r\n"; }

std::vector<std::string> checkTest(const TestText& test, std::string_view name) {
  std::vector<std::string> found;
  std::size_t allGaps = 0;
  for (Kind kind : kKinds) {
    std::string label = "the " + std::string(kindName(kind)) + " test";
    std::size_t gaps = 0;
    for (const StoredLine& line : test.lines) {
      LineLayout layout = layOutLine(line.text, kind);
      gaps += layout.gaps;
      if (layout.cells > kMaxDisplayCells)
        found.push_back(placed(name, line.sourceLine, 0,
                               "warning: " + std::to_string(layout.cells) + " cells in " + label +
                                   " (72 fit on a row); the trainer refuses this test for that kind"));
    }
    if (gaps > kMaxGaps)
      found.push_back(placed(name, test.sourceLine, 0,
                             "warning: " + std::to_string(gaps) + " gaps in " + label + " (the trainer keeps 200)"));
    allGaps += gaps;
  }
  if (allGaps == 0)
    found.push_back(placed(name, test.sourceLine, 0, "warning: no letter of u/ó, ch/h or rz/ż to hide in this test"));
  return found;
}

CollectionFiles buildCollection(std::string_view utf8, std::string_view name) {
  std::vector<TestText> tests = parseTestSource(utf8, name);
  CollectionFiles files{testFileBytes(tests), countFileBytes(tests.size()), {}};
  for (const TestText& t : tests)
    for (std::string& w : checkTest(t, name)) files.warnings.push_back(std::move(w));
  return files;
}

Collection readTestFile(std::string_view bytes, std::string_view name) {
  if (std::size_t eof = bytes.find('\x1A'); eof != std::string_view::npos) bytes = bytes.substr(0, eof);
  Collection c;
  auto warn = [&](std::size_t line, const std::string& what) { c.warnings.push_back(placed(name, line, 0, "warning: " + what)); };
  bool open = false;
  std::size_t lineNumber = 0;
  while (!bytes.empty()) {
    ++lineNumber;
    std::size_t end = bytes.find('\r');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(line.size());
    if (!bytes.empty()) bytes.remove_prefix(1);
    while (bytes.starts_with('\n')) bytes.remove_prefix(1);
    Record r = parseRecord(line, name, lineNumber);
    if (r.text == "@") {
      if (open) warn(c.tests.back().sourceLine, "test " + std::to_string(c.tests.back().number) + " has no end marker");
      c.tests.push_back({r.number, lineNumber, {}});
      if (r.number != static_cast<long>(c.tests.size()))
        warn(lineNumber, "test numbered " + std::to_string(r.number) + " stands in place " + std::to_string(c.tests.size()));
      open = true;
    } else if (r.text == "*") {
      if (!open) warn(lineNumber, "end marker without a test");
      else if (c.tests.back().lines.empty()) warn(lineNumber, "test " + std::to_string(r.number) + " has no lines");
      open = false;
    } else {
      if (!open) {
        warn(lineNumber, "text line outside a test (no start marker before it)");
        c.tests.push_back({r.number, lineNumber, {}});
        open = true;
      } else if (r.number != c.tests.back().number) {
        warn(lineNumber, "record number " + std::to_string(r.number) + " inside test " + std::to_string(c.tests.back().number));
      }
      c.tests.back().lines.push_back({std::move(r.text), lineNumber});
    }
  }
  if (open) warn(c.tests.back().sourceLine, "test " + std::to_string(c.tests.back().number) + " has no end marker");
  return c;
}

std::string listCollection(const Collection& collection, std::string_view name) {
  std::size_t n = collection.tests.size();
  std::string out = "# " + std::string(name) + ": " + std::to_string(n) + (n == 1 ? " test" : " tests") + "\n";
  for (const TestText& t : collection.tests) {
    out += "\n# Test " + std::to_string(t.number) + "\n";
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
