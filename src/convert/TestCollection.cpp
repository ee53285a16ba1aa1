#include "convert/TestCollection.h"

#include <fstream>
#include <iterator>
#include <map>

#include "collection/Collection.h"
#include "collection/Format.h"
#include "collection/Kinds.h"
#include "collection/Records.h"
#include "convert/Failure.h"
#include "convert/SourceText.h"
#include "locale/Messages.h"
#include "platform/Disk.h"
#include "platform/DosError.h"
#include "platform/backends/PosixFileSystem.h"

namespace lk::convert {

namespace {

constexpr std::string_view kAllKinds = "wszystkie";

bool blanksOnly(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

std::string mazoviaCharacter(char c) { return describeCharacter(cp::kGlyph[static_cast<std::uint8_t>(c)]); }

// Notes what a stored line cannot hold; the column is that of the offending character.
void checkStoredLine(std::string_view line, std::string_view name, std::size_t lineNumber, Faults& faults) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"')
      faults.add(name, lineNumber, i + 1,
                 tr("a double quote cannot be stored in a test (it closes the record's text)"));
    else if (byteAt(line, i) > limits::kLastTextCode)
      faults.add(name, lineNumber, i + 1,
                 fill(tr("character {1} cannot be stored in a test (the editor takes none above {2})"),
                      {mazoviaCharacter(line[i]), "ż"}));
  }
  if (line.size() > limits::kLineWidth)
    faults.add(name, lineNumber, limits::kLineWidth + 1,
               fill(tr("line of {1} characters; a stored line holds at most 68"), {std::to_string(line.size())}));
  // The trainer takes a text line with "*" at the 4th, 5th or 6th place of its record for the end
  // marker; behind a record number of one to three digits those are the first three characters.
  if (std::size_t star = line.substr(0, 3).find('*'); star != std::string_view::npos)
    faults.add(name, lineNumber, star + 1,
               tr("\"*\" among the first three characters would be taken for the end of the test"));
}

void closeTest(TestText& t, std::string_view name, Faults& faults) {
  if (blanksOnly(t.lines.back().text))
    faults.add(name, t.lines.back().sourceLine, 0,
               tr("line of blanks only at the end of a test (tests are separated by an empty line)"));
  for (std::size_t i = 0; i + 1 < t.lines.size(); ++i) t.lines[i].text.resize(limits::kLineWidth, ' ');
}

// "# Title [kind]" as title and kind; a comment without a kind in brackets is all title.
void readTitle(std::string_view comment, TestText& t, std::string_view name, std::size_t lineNumber, Faults& faults) {
  std::string text = toUtf8(comment.substr(1));
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  const std::size_t open = text.rfind(" [");
  if (text.ends_with(']') && open != std::string::npos) {
    t.kind = text.substr(open + 2, text.size() - open - 3);
    text.erase(open);
    if (t.kind != kAllKinds && kindOfName(t.kind) == 0)
      faults.add(name, lineNumber, 0, fill(tr("unknown kind [{1}]: {2} or wszystkie"), {t.kind, "u/ó, ch/h, rz/ż"}));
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

std::vector<TestText> parseTestSource(std::string_view utf8, std::string_view name) {
  Faults faults;
  std::vector<TestText> tests;
  bool inTest = false;
  bool tooLong = false;
  const SourceLine* lastComment = nullptr;  // the comment right above the current line, if any
  const std::vector<SourceLine> lines = readSourceLines(utf8, name, faults);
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
        faults.add(name, line.number, 0, tr("more than 999 tests"));
        break;
      }
      if (blanksOnly(line.text))
        faults.add(name, line.number, 0,
                   tr("line of blanks only at the start of a test (tests are separated by an empty line)"));
      tests.push_back({static_cast<long>(tests.size() + 1), line.number, {}, {}, {}});
      tooLong = false;
      if (title != nullptr && title->number + 1 == line.number)
        readTitle(title->text, tests.back(), name, title->number, faults);
      inTest = true;
    }
    TestText& t = tests.back();
    if (t.lines.size() == limits::kMaxLines) {
      if (!tooLong)
        faults.add(name, line.number, 0,
                   fill(tr("test {1} (from line {2}) has more than 18 lines"),
                        {std::to_string(t.number), std::to_string(t.sourceLine)}));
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
    const std::string kindText(kindName(kindCode));
    std::size_t gaps = 0;
    for (const StoredLine& line : test.lines) {
      const LineLayout layout = layOutLine(line.text, kindCode);
      gaps += layout.gaps;
      if (!layout.fits())
        found.push_back(
            placed(name, line.sourceLine, 0,
                   tr("warning: ") + fill(tr("{1} cells in the {2} test (72 fit on a row); the trainer refuses this "
                                             "test for that kind"),
                                          {std::to_string(layout.cells), kindText})));
    }
    if (gaps > limits::kMaxGaps)
      found.push_back(placed(name, test.sourceLine, 0,
                             tr("warning: ") + fill(tr("{1} gaps in the {2} test (the trainer keeps 200)"),
                                                    {std::to_string(gaps), kindText})));
    allGaps += gaps;
  }
  if (allGaps == 0)
    found.push_back(placed(name, test.sourceLine, 0,
                           tr("warning: ") + fill(tr("no letter of {1} to hide in this test"), {"u/ó, ch/h or rz/ż"})));
  return found;
}

CollectionFiles buildCollection(std::string_view utf8, std::string_view name) {
  std::vector<TestText> tests = parseTestSource(utf8, name);
  CollectionFiles files{testFileBytes(tests), countFileBytes(tests.size()), {}, tests.size(), 0, {}, {}};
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
    c.warnings.push_back(placed(path, record, 0, tr("warning: ") + what));
  };
  Records records;
  try {
    disk.openFile(name, 'I', 1);
    while (!disk.atEnd(1)) records.push_back(readRecord(disk, 1));
    disk.closeAll();
  } catch (const DosError& e) {
    disk.closeAll();
    if (e.number != dos::kInputPastEnd)
      throw Failure(fill(tr("{1}: cannot read: {2}"), {path, describeDosError(e.number)}));
    warn(records.size() + 1, tr("the file ends inside a record; what stands before it is listed"));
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
    warn(line, tr("not as the trainer writes its records from here on (record form number,\"text\", CR LF)"));
  }

  bool open = false;
  std::size_t index = 0;
  for (Record& rec : records) {
    ++index;
    const long number = static_cast<long>(recordNumber(rec));
    if (rec.text == "@") {
      if (open)
        warn(c.tests.back().sourceLine,
             fill(tr("test {1} has no end marker"), {std::to_string(c.tests.back().number)}));
      c.tests.push_back({number, index, {}, {}, {}});
      if (number != static_cast<long>(c.tests.size()))
        warn(index, fill(tr("test numbered {1} stands in place {2}"),
                         {std::to_string(number), std::to_string(c.tests.size())}));
      open = true;
    } else if (rec.text == "*") {
      if (!open)
        warn(index, tr("end marker without a test"));
      else if (c.tests.back().lines.empty())
        warn(index, fill(tr("test {1} has no lines"), {std::to_string(number)}));
      open = false;
    } else {
      if (!open) {
        warn(index, tr("text line outside a test (no start marker before it)"));
        c.tests.push_back({number, index, {}, {}, {}});
        open = true;
      } else if (number != c.tests.back().number) {
        warn(index, fill(tr("record number {1} inside test {2}"),
                         {std::to_string(number), std::to_string(c.tests.back().number)}));
      }
      c.tests.back().lines.push_back({std::move(rec.text), index});
    }
  }
  if (open)
    warn(c.tests.back().sourceLine, fill(tr("test {1} has no end marker"), {std::to_string(c.tests.back().number)}));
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
