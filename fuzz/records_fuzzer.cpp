// The record reader on arbitrary bytes: readLine, readNumber, readString, readRecord and atEnd, in the
// order the input asks for, then the three loops the screens run over a whole file (the search of a
// test, the lines of the rules, every number of the counter).
//
// Input: the file's bytes, then k bytes of operations, then one byte giving k (mod 33). Any input is
// valid; a plain data file works as a seed.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzRig.h"
#include "collection/Records.h"
#include "platform/Disk.h"
#include "platform/DosError.h"
#include "platform/Numbers.h"

namespace lk::fuzz {
namespace {

constexpr int kFile = 9;
constexpr std::size_t kMaxItem = 255;

// The reading rule for lines, written out independently: bytes up to a CR, at most 255; the CR and
// the LFs right after it are consumed; byte 26 ends the data.
std::vector<std::string> referenceLines(const std::string& visible) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < visible.size()) {
    std::string line;
    while (i < visible.size() && line.size() < kMaxItem && visible[i] != '\r') line += visible[i++];
    if (i < visible.size() && visible[i] == '\r') {
      ++i;
      while (i < visible.size() && visible[i] == '\n') ++i;
    }
    lines.push_back(line);
  }
  return lines;
}

void checkText(const Text& t, const std::string& visible, const char* what) {
  LK_FUZZ_CHECK(t.size() <= kMaxItem, "%s of %zu bytes", what, t.size());
  LK_FUZZ_CHECK(t.find('\x1a') == Text::npos, "%s holds a byte 26", what);
  LK_FUZZ_CHECK(visible.find(t) != std::string::npos, "%s is not part of the data before byte 26", what);
}

// Runs one read; a failure must be the end of the data, and then the file must be at its end.
template <typename Read>
bool attempt(Disk& disk, Read read) {
  try {
    read();
    return true;
  } catch (const DosError& e) {
    LK_FUZZ_CHECK(e.number == dos::kInputPastEnd, "a read failed with error %d", e.number);
    LK_FUZZ_CHECK(disk.atEnd(kFile), "error 62 before the end of the data");
    return false;
  }
}

void runOperations(Disk& disk, const std::string& visible, const std::vector<std::uint8_t>& ops) {
  disk.openFile("TEST.TXT", 'I', kFile);
  for (std::uint8_t op : ops) {
    switch (op % 5) {
      case 0:
        attempt(disk, [&] {
          Text line = disk.readLine(kFile);
          checkText(line, visible, "a line");
          LK_FUZZ_CHECK(line.find('\r') == Text::npos, "a line holds its CR");
        });
        break;
      case 1:
        attempt(disk, [&] { LK_FUZZ_CHECK(!std::isnan(disk.readNumber(kFile)), "a number item read as NaN"); });
        break;
      case 2: attempt(disk, [&] { checkText(disk.readString(kFile), visible, "a text item"); }); break;
      case 3:
        attempt(disk, [&] {
          // A record's text leaves out any quote a damaged record has: it is not a slice of the data.
          const Text t = readRecord(disk, kFile).text;
          LK_FUZZ_CHECK(t.size() <= kMaxItem && t.find_first_of(std::string("\"\x1a", 2)) == Text::npos,
                        "a record's text of %zu bytes with a quote or a byte 26", t.size());
        });
        break;
      default: disk.atEnd(kFile); break;
    }
  }
  disk.closeFile(kFile);
}

// The search for test N: records until one carries N or the data end. Every record takes at least
// one byte, so the search ends.
void searchTest(Disk& disk, const std::string& visible, long long wanted) {
  disk.openFile("TEST.TXT", 'I', kFile);
  std::size_t records = 0;
  long long last = 0;
  while (last != wanted && !disk.atEnd(kFile)) {
    LK_FUZZ_CHECK(++records <= visible.size(), "the search read %zu records from %zu bytes", records, visible.size());
    if (!attempt(disk, [&] { last = roundHalfEven(readRecord(disk, kFile).number); })) break;
  }
  disk.closeFile(kFile);
}

void readAllLines(Disk& disk, const std::string& visible) {
  disk.openFile("TEST.TXT", 'I', kFile);
  std::vector<std::string> lines;
  while (!disk.atEnd(kFile)) lines.push_back(disk.readLine(kFile));
  disk.closeFile(kFile);
  const std::vector<std::string> expected = referenceLines(visible);
  LK_FUZZ_CHECK(lines == expected, "readLine gave %zu lines where the rule gives %zu", lines.size(), expected.size());
}

// The counter's rule: every number up to the end of the file. Blanks at the very end still fail the
// last read with error 62, as on the PC.
void readAllNumbers(Disk& disk, const std::string& visible) {
  disk.openFile("TEST.TXT", 'I', kFile);
  std::size_t items = 0;
  while (!disk.atEnd(kFile)) {
    LK_FUZZ_CHECK(++items <= visible.size(), "%zu number items from %zu bytes", items, visible.size());
    if (!attempt(disk, [&] { LK_FUZZ_CHECK(!std::isnan(disk.readNumber(kFile)), "a number item read as NaN"); })) break;
  }
  disk.closeFile(kFile);
}

}  // namespace
}  // namespace lk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lk::fuzz;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::uint8_t> ops;
  if (!bytes.empty()) {
    std::size_t k = static_cast<std::uint8_t>(bytes.back()) % 33;
    bytes.pop_back();
    k = std::min(k, bytes.size());
    ops.assign(bytes.end() - static_cast<std::ptrdiff_t>(k), bytes.end());
    bytes.resize(bytes.size() - k);
  }
  const std::string visible = bytes.substr(0, bytes.find('\x1a'));

  MemoryFileSystem files;
  files.put("test.txt", bytes);  // found in any letter case
  // Short reads now and then, so that items and lines cross the reader's chunks.
  files.maxRead = ops.empty() ? 0 : 1 + static_cast<std::size_t>(ops.front() % 7);
  lk::Disk disk(files);

  runOperations(disk, visible, ops);
  searchTest(disk, visible, ops.size() > 1 ? ops[1] % 5 : 1);
  readAllLines(disk, visible);
  readAllNumbers(disk, visible);
  LK_FUZZ_CHECK(files.openDescriptors() == 0, "%d descriptors left open", files.openDescriptors());
  return 0;
}
