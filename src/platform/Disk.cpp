#include "platform/Disk.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/DosError.h"
#include "platform/Numbers.h"

namespace lk {

namespace {

constexpr std::size_t kMaxItem = 255;  // the longest line or item a read gives
constexpr std::size_t kChunk = 64 * 1024;
constexpr char kEndOfData = 26;  // Ctrl-Z: nothing after it is part of the data
constexpr int kNoByte = -1;

[[noreturn]] void fail(int number, int where = __builtin_LINE()) { throw DosError(number, where); }

[[noreturn]] void failErrno(int negativeErrno, int where = __builtin_LINE()) {
  throw DosError(dosErrorFromErrno(-negativeErrno), where);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// A plain file name of the one directory: no path, no way out of it.
bool validName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::vector<std::string> listOrFail(FileSystem& fs, int where) {
  int error = 0;
  std::vector<std::string> names = fs.list(error);
  if (error != 0) failErrno(error, where);
  return names;
}

// The directory entry that a name means: the one spelt exactly so if there is one, else the first
// (in byte order, so that the choice does not depend on the directory's order) that differs only in
// letter case.
std::optional<std::string> resolve(FileSystem& fs, std::string_view name, int where = __builtin_LINE()) {
  std::optional<std::string> found;
  for (std::string& entry : listOrFail(fs, where)) {
    if (entry == name) return entry;
    if (sameName(entry, name) && (!found || entry < *found)) found = std::move(entry);
  }
  return found;
}

// DOS wildcards: '*' any run of characters, '?' any one character; letter case does not count.
bool globMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// As in DOS, "NAME.*" also takes the name without an extension, so "*.*" takes every file.
bool wildcardMatch(std::string_view pattern, std::string_view name) {
  if (globMatch(pattern, name)) return true;
  return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
         name.find('.') == std::string_view::npos && globMatch(pattern.substr(0, pattern.size() - 2), name);
}

}  // namespace

struct Disk::File {
  int fd = -1;
  char mode = 'I';
  // Input only: the bytes read ahead, and whether the data has ended (physical end or byte 26).
  std::string buffer;
  std::size_t pos = 0;
  bool ended = false;

  // The next byte of the data, or kNoByte at its end.
  int peek(FileSystem& fs, int where) {
    if (pos < buffer.size()) return static_cast<unsigned char>(buffer[pos]);
    if (ended) return kNoByte;
    buffer.resize(kChunk);
    ssize_t n = fs.read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      buffer.clear();
      pos = 0;
      failErrno(static_cast<int>(n), where);
    }
    buffer.resize(static_cast<std::size_t>(n));
    pos = 0;
    if (n == 0) ended = true;
    std::size_t stop = buffer.find(kEndOfData);
    if (stop != std::string::npos) {
      buffer.resize(stop);
      ended = true;  // for good: no later read looks past the byte 26
    }
    return pos < buffer.size() ? static_cast<unsigned char>(buffer[pos]) : kNoByte;
  }
  void advance() { ++pos; }

  // Takes the characters of an item up to the first one `ends` stops at (left in place) or the longest
  // item, in runs of the read-ahead buffer rather than byte by byte. A text item cut short by the end
  // of the file fails; a number item simply ends there.
  template <typename Ends>
  void takeItem(FileSystem& fs, std::string& item, int where, bool endIsFailure, Ends ends) {
    while (item.size() < kMaxItem) {
      if (peek(fs, where) == kNoByte) {
        if (endIsFailure) throw DosError(dos::kInputPastEnd, where);
        return;
      }
      const std::size_t start = pos;
      const std::size_t limit = std::min(buffer.size(), start + (kMaxItem - item.size()));
      const auto end = static_cast<std::size_t>(ends(buffer.data() + start, buffer.data() + limit) - buffer.data());
      item.append(buffer, start, end - start);
      pos = end;
      if (end < buffer.size()) return;  // stopped on the item's end or at the longest item
    }
  }
};

Disk::Disk(FileSystem& fs) : fs_(fs) {}

Disk::~Disk() { closeAll(); }

Disk::File& Disk::file(int number, char mode) {
  if (number < 1 || number > kMaxFileNumber || !files_[static_cast<std::size_t>(number)]) fail(dos::kBadFileNumber);
  File& f = *files_[static_cast<std::size_t>(number)];
  const bool reading = f.mode == 'I';
  if (mode == 'I' && !reading) fail(dos::kBadFileMode);
  if (mode == 'O' && reading) fail(dos::kBadFileMode);
  return f;
}

void Disk::openFile(std::string_view name, char mode, int number) {
  if (number < 1 || number > kMaxFileNumber) fail(dos::kBadFileNumber);
  if (mode >= 'a' && mode <= 'z') mode = static_cast<char>(mode - 'a' + 'A');
  if (mode != 'I' && mode != 'O' && mode != 'A') fail(dos::kBadFileMode);
  if (files_[static_cast<std::size_t>(number)]) fail(dos::kFileAlreadyOpen);
  if (!validName(name)) fail(dos::kBadFileName);

  std::optional<std::string> existing = resolve(fs_, name);
  if (mode == 'I' && !existing) fail(dos::kFileNotFound);
  // A file made anew gets the name as it was given.
  const std::string actual = existing ? *existing : std::string(name);
  int flags = mode == 'I' ? O_RDONLY : mode == 'O' ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY | O_CREAT | O_APPEND;
  // Only a regular file (a link looked through) is a data file. A FIFO, a device or a directory of
  // that name is refused before it can block the open, spin a reader or be emptied.
  FileInfo info;
  if (existing && fs_.stat(actual, info, true) == 0 && info.type != FileType::Regular) fail(dos::kPermissionDenied);
  // Nothing is written through a link that someone else may have planted (platform/FileSystem.h).
  if (existing && mode != 'I' && !followTrustedLinks(fs_, actual).refused.empty()) fail(dos::kPermissionDenied);
  int fd = fs_.open(actual, flags | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) failErrno(fd);
  if (fs_.fstat(fd, info) == 0 && info.type != FileType::Regular) {
    fs_.close(fd);
    fail(dos::kPermissionDenied);
  }
  auto f = std::make_unique<File>();
  f->fd = fd;
  f->mode = mode;
  files_[static_cast<std::size_t>(number)] = std::move(f);
}

Text Disk::readLine(int number) {
  File& f = file(number, 'I');
  const int here = __builtin_LINE();
  if (f.peek(fs_, here) == kNoByte) fail(dos::kInputPastEnd);
  Text line;
  int c;
  while (line.size() < kMaxItem && (c = f.peek(fs_, here)) != kNoByte && c != '\r') {
    line += static_cast<char>(c);
    f.advance();
  }
  if (f.peek(fs_, here) == '\r') {
    f.advance();
    while (f.peek(fs_, here) == '\n') f.advance();
  }
  return line;
}

namespace {

// What separates one item from the next: spaces and TABs (and the quote that closed a quoted text)
// are passed over; a comma is consumed and ends the skipping; a CR is consumed with the LFs after it,
// an LF with the CRs and LFs after it. Any other byte stays for the next item.
template <typename Peek, typename Advance>
void skipSeparator(Peek peek, Advance advance, bool afterQuotedText) {
  if (afterQuotedText && peek() == '"') advance();
  for (;;) {
    int c = peek();
    if (c == ' ' || c == '\t') {
      advance();
    } else if (c == ',') {
      advance();
      return;
    } else if (c == '\r') {
      advance();
      while (peek() == '\n') advance();
      return;
    } else if (c == '\n') {
      advance();
      while (peek() == '\r' || peek() == '\n') advance();
      return;
    } else {
      return;  // the end of the data, or the start of the next item
    }
  }
}

}  // namespace

double Disk::readNumber(int number) {
  File& f = file(number, 'I');
  const int here = __builtin_LINE();
  auto peek = [&] { return f.peek(fs_, here); };
  auto advance = [&] { f.advance(); };
  while (peek() == ' ') advance();
  if (peek() == kNoByte) fail(dos::kInputPastEnd);
  std::string item;
  f.takeItem(fs_, item, here, false, [](const char* from, const char* to) {
    return std::find_if(from, to, [](char c) { return c == ',' || c == ' ' || c == '\r' || c == '\n'; });
  });
  skipSeparator(peek, advance, false);
  return leadingNumber(item);
}

Text Disk::readString(int number) {
  File& f = file(number, 'I');
  const int here = __builtin_LINE();
  auto peek = [&] { return f.peek(fs_, here); };
  auto advance = [&] { f.advance(); };
  while (peek() == ' ') advance();
  if (peek() == kNoByte) fail(dos::kInputPastEnd);
  const bool quoted = peek() == '"';
  if (quoted) advance();
  Text text;
  if (quoted) {
    // A quoted text runs to the next quote: the common case, looked for as fast as the library can.
    f.takeItem(fs_, text, here, true, [](const char* from, const char* to) {
      const void* quote = std::memchr(from, '"', static_cast<std::size_t>(to - from));
      return quote != nullptr ? static_cast<const char*>(quote) : to;
    });
  } else {
    f.takeItem(fs_, text, here, true, [](const char* from, const char* to) {
      return std::find_if(from, to, [](char c) { return c == ',' || c == '\r' || c == '\n'; });
    });
  }
  skipSeparator(peek, advance, quoted);
  return text;
}

void Disk::writeBytes(int number, std::string_view bytes) {
  File& f = file(number, 'O');
  if (bytes.find(kEndOfData) != std::string_view::npos) fail(dos::kIllegalFunctionCall);
  if (bytes.empty()) return;
  // One store per call and nothing kept back: what the disk took stays, what it did not is the
  // caller's to judge.
  ssize_t n = fs_.write(f.fd, bytes.data(), bytes.size());
  if (n < 0) failErrno(static_cast<int>(n));
  if (static_cast<std::size_t>(n) < bytes.size()) fail(dos::kDiskFull);
}

void Disk::writeNumber(int number, long long value) { writeBytes(number, std::to_string(value)); }

void Disk::writeString(int number, std::string_view text) {
  std::string item;
  item.reserve(text.size() + 2);
  item += '"';
  item += text;
  item += '"';
  writeBytes(number, item);
}

void Disk::writeSeparator(int number) { writeBytes(number, ","); }

void Disk::endRecord(int number) { writeBytes(number, "\r\n"); }

bool Disk::atEnd(int number) {
  File& f = file(number, 'I');
  return f.peek(fs_, __builtin_LINE()) == kNoByte;
}

void Disk::closeFile(int number) {
  if (number < 1 || number > kMaxFileNumber) fail(dos::kBadFileNumber);
  std::unique_ptr<File> f = std::move(files_[static_cast<std::size_t>(number)]);
  if (!f) return;  // closing a number that is not open does nothing
  // The descriptor is released whatever close says; a failure can still mean lost data.
  int r = fs_.close(f->fd);
  if (r < 0) failErrno(r);
}

void Disk::closeAll() {
  // The cleanup of a restart or of the end of the program: it releases everything and never fails.
  for (auto& slot : files_) {
    if (slot) fs_.close(slot->fd);
    slot.reset();
  }
}

void Disk::deleteFiles(std::string_view pattern) {
  if (pattern.empty()) fail(dos::kBadFileName);
  const char last = pattern.back();
  const bool everything = last == ':' || last == '\\';
  if (!everything) {
    if (pattern.size() >= 2 && pattern[1] == ':') pattern.remove_prefix(2);  // the drive is ours anyway
    if (!validName(pattern)) fail(dos::kBadFileName);
  }
  bool deleted = false;
  std::optional<DosError> firstFailure;
  for (const std::string& entry : listOrFail(fs_, __builtin_LINE())) {
    if (!everything && !wildcardMatch(pattern, entry)) continue;
    // A DOS file marked read-only cannot be deleted. Here that is a file we may not write to, which
    // unlink alone would not respect: look first (without changing the file).
    int probe = fs_.open(entry, O_WRONLY | O_NONBLOCK | O_NOCTTY, 0);
    if (probe >= 0) fs_.close(probe);
    int r = probe == -EACCES || probe == -EPERM || probe == -EROFS ? probe : fs_.unlink(entry);
    if (r == -EISDIR || r == -ENOENT) continue;  // not a file, or gone meanwhile: not a match
    if (r < 0) {
      if (!firstFailure) firstFailure = DosError(dosErrorFromErrno(-r));
      continue;
    }
    deleted = true;
  }
  if (firstFailure) throw *firstFailure;
  if (!deleted) fail(dos::kFileNotFound);
}

bool Disk::exists(std::string_view name) { return entryFor(name).has_value(); }

std::optional<std::string> Disk::entryFor(std::string_view name) {
  if (!validName(name)) fail(dos::kBadFileName);
  return resolve(fs_, name);
}

bool Disk::isOpen(int number) const {
  return number >= 1 && number <= kMaxFileNumber && files_[static_cast<std::size_t>(number)] != nullptr;
}

int Disk::openCount() const {
  return static_cast<int>(std::count_if(files_.begin(), files_.end(), [](const auto& f) { return f != nullptr; }));
}

}  // namespace lk
