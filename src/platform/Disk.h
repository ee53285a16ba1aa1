// The numbered sequential files of the PC: open for input, output or append under a small file
// number, read by lines or by record items, written item by item with nothing held back. Names are
// matched without regard to letter case. Every failure throws DosError with its PC number.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/Text.h"

namespace lk {

class Disk {
 public:
  static constexpr int kMaxFileNumber = 15;

  explicit Disk(FileSystem& fs);
  ~Disk();
  Disk(const Disk&) = delete;
  Disk& operator=(const Disk&) = delete;

  // mode 'I' input (missing file: 53), 'O' output (created or emptied), 'A' append (created when
  // missing). A number already open: 55. A bad mode: 54. A bad number: 52.
  void openFile(std::string_view name, char mode, int number);
  // The next line: bytes up to a CR (at most 255); the CR and the LFs after it are consumed.
  // At the end of the data with nothing read: 62.
  Text readLine(int number);
  // The next comma-separated item of a record, by the item reading rules of the data files.
  double readNumber(int number);
  Text readString(int number);
  // Record writing; each call reaches the disk at once. A short write: 61.
  void writeNumber(int number, long long value);
  void writeString(int number, std::string_view text);
  void writeSeparator(int number);
  void endRecord(int number);
  // True when the next byte is the end of the file or a byte 26.
  bool atEnd(int number);
  void closeFile(int number);
  void closeAll();
  // Deletes every file matching the pattern (* and ? wildcards; a pattern ending in ":" or "\" means
  // every file of the directory). None matches: 53. One may not be deleted: 75.
  void deleteFiles(std::string_view pattern);

  // Operations of our own.
  // Writes all bytes in one go to an open output or append file (a short write: 61).
  void writeBytes(int number, std::string_view bytes);
  // Whether the directory has an entry of that name (in any letter case); nothing is opened.
  bool exists(std::string_view name);
  // The directory entry a name means, matched as openFile matches it; nothing when there is none.
  std::optional<std::string> entryFor(std::string_view name);
  // The file system under the numbered files, for work that numbered files cannot do (the
  // collection's careful saves).
  FileSystem& files() { return fs_; }
  bool isOpen(int number) const;
  int openCount() const;

 private:
  struct File;
  File& file(int number, char mode);  // the open file of that number in that mode, or the error
  std::array<std::unique_ptr<File>, kMaxFileNumber + 1> files_;
  FileSystem& fs_;
};

}  // namespace lk
