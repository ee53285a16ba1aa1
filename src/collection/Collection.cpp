#include "collection/Collection.h"

#include <fcntl.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "collection/TestReader.h"
#include "platform/DosError.h"
#include "platform/Numbers.h"

namespace lk {

namespace {

constexpr int kCounterFile = 1;  // the counter read
constexpr int kReadFile = 2;     // the collection read

// Where the save of a collection happens: the folder of its real TEST.TXT (links looked through where
// they are trusted).
struct Located {
  SavePlace place;
  std::string counter;
};

// Only the save itself says that it refuses a link (`quietly` for the work done ahead of it).
Located locate(Disk& disk, const CollectionNames& names, bool quietly = false) {
  FileSystem& fs = disk.files();
  auto real = [&](std::string_view name) {
    const LinkWalk walk = followTrustedLinks(fs, disk.entryFor(name).value_or(std::string(name)));
    if (!walk.refused.empty()) {
      // Someone else's link: a save through it would write wherever they chose, with our rights.
      if (!quietly)
        std::fprintf(stderr, "leksotron: %s is a link of another user's; no save follows it\n",
                     shownName(walk.refused).c_str());
      throw DosError(dos::kPermissionDenied);
    }
    return walk.path;
  };
  const std::string collection = real(names.collection);
  const std::string counter = real(names.counter);
  return {{folderOf(collection), collection, {counter}}, counter};
}

// The old collection as the new one begins: its bytes up to where every reader stops (the end of the
// file or a byte 26), with a line end behind a last line that lacks one, as an append in place adds.
void copyForAppending(FileSystem& fs, const std::string& path, FileSink& out) {
  const int fd = fs.open(path, O_RDONLY | O_NOCTTY, 0);
  if (fd < 0) throw DosError(dosErrorFromErrno(-fd));
  char buffer[65536];
  char last = '\n';
  bool ended = false;
  for (;;) {
    const ssize_t n = fs.read(fd, buffer, sizeof buffer);
    if (n < 0) {
      fs.close(fd);
      throw DosError(dosErrorFromErrno(static_cast<int>(-n)));
    }
    if (n == 0) break;
    std::string_view chunk(buffer, static_cast<std::size_t>(n));
    if (const std::size_t eof = chunk.find('\x1A'); eof != std::string_view::npos) {
      chunk = chunk.substr(0, eof);
      ended = true;
    }
    if (!chunk.empty()) {
      out.write(chunk);
      last = chunk.back();
    }
    if (ended) break;
  }
  fs.close(fd);
  if (last != '\n') out.write("\r\n");
}

}  // namespace

std::vector<Text> storedLines(std::string_view cells) {
  std::vector<Text> lines;
  for (std::size_t i = 0; i < cells.size(); i += limits::kLineWidth)
    lines.emplace_back(cells.substr(i, limits::kLineWidth));
  for (Text& line : lines)
    if (isEndMarker(line)) line += ' ';
  return lines;
}

Text testBytes(long long number, const std::vector<Text>& lines) {
  Text bytes = recordBytes(number, marker::kStart);
  for (const Text& line : lines) bytes += recordBytes(number, line);
  bytes += recordBytes(number, marker::kEnd);
  return bytes;
}

long long recordNumber(const Record& r) { return roundHalfEven(r.number); }

Text collectionBytes(const Records& records) {
  Text bytes;
  for (const Record& r : records) appendRecordBytes(bytes, recordNumber(r), r.text);
  return bytes;
}

void Renumbering::take(const Record& r, Text& out) { take(recordNumber(r), r.text, out); }

void Renumbering::take(long long number, std::string_view text, Text& out) {
  if (number == deleted_) return;
  appendRecordBytes(out, next_, text);
  if (isEndMarker(text)) ++next_;
}

void Renumbering::takePlain(long long number, std::string_view text, std::string_view tail, Text& out) {
  if (number == deleted_) return;
  if (digitsOf_ != next_) {
    digitCount_ = static_cast<std::size_t>(std::to_chars(digits_, digits_ + sizeof digits_, next_).ptr - digits_);
    digitsOf_ = next_;
  }
  out.append(digits_, digitCount_);
  out.append(tail);
  if (isEndMarker(text)) ++next_;
}

Rebuilt collectionWithout(const Records& records, long long deleted) {
  Renumbering renumber(deleted);
  Rebuilt out;
  for (const Record& r : records) renumber.take(r, out.bytes);
  out.count = renumber.count();
  return out;
}

Records readCollection(Disk& disk, std::string_view name, int file) {
  Records records;
  disk.openFile(name, 'I', file);
  while (!disk.atEnd(file)) records.push_back(readRecord(disk, file));
  disk.closeFile(file);
  return records;
}

long long readCount(Disk& disk, std::string_view counter) {
  long long count = 0;
  disk.openFile(counter, 'I', kCounterFile);
  while (!disk.atEnd(kCounterFile)) count = roundHalfEven(disk.readNumber(kCounterFile));
  disk.closeFile(kCounterFile);
  return count;
}

long long appendTests(Disk& disk, const std::vector<std::vector<Text>>& tests, CollectionNames names,
                      bool keepBackups) {
  const Located at = locate(disk, names);
  SaveTransaction save(disk.files(), at.place);
  // Read again now that no other trainer can be saving: the number goes on from their tests too.
  const long long count = readCount(disk, names.counter);
  // An absurd count in RAPORT is kept rather than overflowing.
  auto after = [](long long n) { return n < std::numeric_limits<long long>::max() ? n + 1 : n; };
  Text bytes;
  long long number = count;
  for (const std::vector<Text>& lines : tests) {
    number = after(number);
    bytes += testBytes(number, lines);
  }
  if (keepBackups) {
    save.keepBackups();
    save.replace(at.place.collection, [&](FileSink& out) {
      copyForAppending(disk.files(), at.place.collection, out);
      out.write(bytes);
    });
  } else {
    save.append(at.place.collection, std::move(bytes));
  }
  save.replace(at.counter, countBytes(number));
  save.commit();
  return after(count);
}

namespace {

// At least the save's own buffer, which then hands each run to the disk as it is, without a copy.
constexpr std::size_t kOutputRun = 64 * 1024;

// Whether a byte below 32 or a 127 is among `n` bytes. Eight bytes are looked at as one word: the
// compiler does not make the plain loop wide, and this test of every line's text was a third of the
// time of a deletion's renumbering.
bool hasControlByte(const char* p, std::size_t n) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  std::uint64_t found = 0;
  std::size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + k, sizeof w);
    // A byte of the word below 0x20 (bytes from 0x80 up have their top bit in w and drop out), or one
    // equal to 0x7F (zero after the exclusive or).
    const std::uint64_t del = w ^ (0x7F * kOnes);
    found |= ((w - 0x20 * kOnes) & ~w & kHigh) | ((del - kOnes) & ~del & kHigh);
  }
  unsigned tail = 0;
  for (; k < n; ++k) {
    const auto c = static_cast<unsigned char>(p[k]);
    tail |= static_cast<unsigned>(c < 0x20) | static_cast<unsigned>(c == 0x7F);
  }
  return found != 0 || tail != 0;
}

// A record line in its plain form, as every writer of ours stores it: up to 15 digits, a comma, a text
// of printable bytes (at most 200, no quote) in quotes, CR LF. The general reader reads such a line as
// one record of that number and text; its number and text are given, with the line from the comma
// on, and `line` moves past it.
bool plainRecord(std::string_view& rest, long long& number, std::string_view& text, std::string_view& tail) {
  constexpr std::size_t kMaxDigits = 15, kMaxText = 200;
  std::size_t i = 0;
  long long n = 0;
  while (i < rest.size() && i < kMaxDigits && rest[i] >= '0' && rest[i] <= '9') n = n * 10 + (rest[i++] - '0');
  if (i == 0 || i + 2 > rest.size() || rest[i] != ',' || rest[i + 1] != '"') return false;
  const std::size_t from = i + 2;
  const std::size_t span = std::min(rest.size() - from, kMaxText + 1);
  const void* quote = std::memchr(rest.data() + from, '"', span);
  if (quote == nullptr) return false;
  const auto end = static_cast<std::size_t>(static_cast<const char*>(quote) - rest.data());
  if (hasControlByte(rest.data() + from, end - from) || end + 3 > rest.size() || rest.substr(end, 3) != "\"\r\n")
    return false;
  number = n;
  text = rest.substr(from, end - from);
  tail = rest.substr(i, end + 3 - i);
  rest.remove_prefix(end + 3);
  return true;
}

// Renumbers the collection's plain lines from the start straight from its bytes (read through fd,
// from where it stands), the fast way the deletion of a test from a large collection needs. Returns
// how many records it took; it stops at the first line that is not plain (a damaged line, a byte 26,
// a last line without its end), and the general reader goes on from there.
std::size_t renumberPlainLines(FileSystem& fs, int fd, Renumbering& renumber, FileSink& out, Text& chunk, bool& whole) {
  whole = false;
  constexpr std::size_t kBlock = 1 << 16;
  constexpr std::size_t kMaxCut = 2 * 200;  // a line cut by a block's end is shorter
  // Not a string: its growth would fill every block with zeros before the read fills it again.
  const std::unique_ptr<char[]> buffer(new char[kMaxCut + kBlock]);
  std::size_t kept = 0;
  std::size_t taken = 0;
  bool ended = false;
  for (;;) {
    // Read straight in behind what is left of the last block.
    const ssize_t n = fs.read(fd, buffer.get() + kept, kBlock);
    if (n < 0) throw DosError(dosErrorFromErrno(static_cast<int>(-n)));
    if (n == 0) ended = true;
    std::string_view rest(buffer.get(), kept + static_cast<std::size_t>(n));
    long long number = 0;
    std::string_view text, tail;
    for (;;) {
      std::string_view line = rest;
      if (!plainRecord(line, number, text, tail)) break;
      renumber.takePlain(number, text, tail, chunk);
      ++taken;
      rest = line;
      if (chunk.size() >= kOutputRun) {
        out.write(chunk);
        chunk.clear();
      }
    }
    // What is left is a line cut by the block's end, or the first line that is not plain.
    const bool cutByBlock = rest.size() < kMaxCut && !ended && rest.find('\n') == std::string_view::npos;
    if (!cutByBlock) {
      whole = ended && rest.empty();
      break;
    }
    std::memmove(buffer.get(), rest.data(), rest.size());
    kept = rest.size();
  }
  return taken;
}

// A descriptor of the file system's that is closed whatever happens.
class OpenFile {
 public:
  OpenFile(FileSystem& fs, const std::string& name)
      : fs_(fs), fd_(fs.open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK, 0)) {}
  ~OpenFile() {
    if (fd_ >= 0) fs_.close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int get() const { return fd_; }

 private:
  FileSystem& fs_;
  int fd_;
};

// What tells one state of a collection file from another: the file itself, its length, and the moment
// of its last change, which every store, truncation and change of its modes moves on.
bool sameState(const FileInfo& a, const FileInfo& b) {
  return a.sameFile(b) && a.type == FileType::Regular && b.type == FileType::Regular && a.size == b.size &&
         a.changed == b.changed;
}

}  // namespace

DeletionDraft::DeletionDraft(Disk& disk, long long deleted) : deleted_(deleted) {
  FileSystem& fs = disk.files();
  try {
    const Located at = locate(disk, {}, true);
    const OpenFile old(fs, at.place.collection);
    FileInfo before, after;
    if (old.get() < 0 || fs.fstat(old.get(), before) != 0 || before.type != FileType::Regular) return;
    Renumbering renumber(deleted);
    // Only a collection of plain lines, the fast way: anything else is the save's to read.
    DraftFile file = DraftFile::make(fs, at.place.collection, [&](FileSink& out) {
      Text chunk;
      bool whole = false;
      renumberPlainLines(fs, old.get(), renumber, out, chunk, whole);
      if (whole) out.write(chunk);
      return whole;
    });
    // A collection that changed while it was read is drafted from no one state of it.
    if (!file || fs.fstat(old.get(), after) != 0 || !sameState(before, after)) return;
    collection_ = at.place.collection;
    counter_ = at.counter;
    source_ = after;
    count_ = renumber.count();
    file_ = std::move(file);
  } catch (const DosError&) {
    // No draft: the deletion does all its work itself, and meets and reports the failure if it lasts.
  }
}

DeletionDraft::~DeletionDraft() = default;

void removeTest(Disk& disk, long long deleted, const std::function<void()>& saved, DeletionDraft* draft) {
  const Located at = locate(disk, {});
  SaveTransaction save(disk.files(), at.place);
  // A draft is taken when it was made for the same deletion from the collection the save has now
  // locked: the same files found through the same links, the collection in the very state it read.
  FileInfo now;
  if (draft != nullptr && draft->file_ && draft->deleted_ == deleted && draft->collection_ == at.place.collection &&
      draft->counter_ == at.counter && disk.files().stat(at.place.collection, now, true) == 0 &&
      sameState(now, draft->source_)) {
    save.replace(std::move(draft->file_));
    save.replace(at.counter, countBytes(draft->count_));
    save.commit(saved);
    return;
  }
  Renumbering renumber(deleted);
  // The new collection is written as the old one is read, record by record.
  save.replace(at.place.collection, [&](FileSink& out) {
    Text chunk;
    bool whole = false;
    std::size_t plain = 0;
    {
      const OpenFile old(disk.files(), at.place.collection);
      // A file that does not open is the general reader's to report.
      if (old.get() >= 0) plain = renumberPlainLines(disk.files(), old.get(), renumber, out, chunk, whole);
    }
    if (whole) {
      out.write(chunk);
      return;
    }
    disk.openFile(files::kCollection, 'I', kReadFile);
    for (std::size_t i = 0; i < plain && !disk.atEnd(kReadFile); ++i) readRecord(disk, kReadFile);
    while (!disk.atEnd(kReadFile)) {
      renumber.take(readRecord(disk, kReadFile), chunk);
      if (chunk.size() >= kOutputRun) {
        out.write(chunk);
        chunk.clear();
      }
    }
    out.write(chunk);
    disk.closeFile(kReadFile);
  });
  // Its writer runs after the collection's, when the count is known.
  save.replace(at.counter, [&](FileSink& out) { out.write(countBytes(renumber.count())); });
  save.commit(saved);
}

void replaceCollection(Disk& disk, const Text& collection, const Text& counter, CollectionNames names,
                       bool keepBackups) {
  const Located at = locate(disk, names);
  SaveTransaction save(disk.files(), at.place);
  if (keepBackups) save.keepBackups();
  save.replace(at.place.collection, collection);
  save.replace(at.counter, counter);
  save.commit();
}

std::optional<std::string> recoverInterruptedSave(Disk& disk) {
  std::optional<std::string> inTheWay;
  try {
    const Located at = locate(disk, {});
    if (!hasSaveLog(disk.files(), at.place.folder)) return inTheWay;
    // Under the lock: a save another trainer is making right now is not interrupted, only slow.
    SaveTransaction wait(disk.files(), at.place);
  } catch (const SaveLogInTheWay& e) {
    inTheWay = e.file;
    disk.closeAll();
    return inTheWay;
  } catch (const DosError&) {
    // Whatever cannot be read or repaired here is left for the start-up checks and the screens,
    // which report it the usual way; a log not to be trusted has been named in the error log, and
    // every save refuses with the access screen while it stays.
  }
  disk.closeAll();
  return inTheWay;
}

std::optional<std::string> wholeCollectionCopy(Disk& disk) {
  try {
    if (disk.exists(files::kCollection)) return std::nullopt;
    std::optional<std::string> copy = disk.entryFor(files::kCollectionCopy);
    if (!copy) return std::nullopt;
    const Records records = readCollection(disk, *copy, kReadFile);
    if (records.empty() || !isEndMarker(records.back().text)) return std::nullopt;
    return copy;
  } catch (const DosError&) {
    disk.closeAll();
    return std::nullopt;
  }
}

}  // namespace lk
