// Small file operations shared by the save transaction, its log and its recovery: every failure is
// thrown as a DosError with the place it happened.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DosError.h"
#include "platform/FileSystem.h"

namespace lk::save {

[[noreturn]] void failErrno(int negativeErrno, int where = __builtin_LINE());
inline void check(int result, int where = __builtin_LINE()) {
  if (result < 0) failErrno(result, where);
}

// Whether a name is there (links not looked through); a look that fails otherwise is a failure.
bool exists(FileSystem& fs, const std::string& name);

// A file of at most a megabyte, read without following a link at its name; nothing when it is not there.
std::optional<std::string> readSmallFile(FileSystem& fs, const std::string& name);

// One store per call, as for the numbered files: what the disk does not take is a full disk.
void writeAll(FileSystem& fs, int fd, std::string_view bytes, int where = __builtin_LINE());

void removeIfThere(FileSystem& fs, const std::string& name);

// Makes the renames of each folder durable, each folder once; a folder that is not there holds nothing of ours.
void syncFolders(FileSystem& fs, const std::vector<std::string>& folders);

// A descriptor that is closed whatever happens; a failing close of a file written is a failure.
class Descriptor {
 public:
  Descriptor(FileSystem& fs, int fd) : fs_(fs), fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) fs_.close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void close() {
    const int fd = fd_;
    fd_ = -1;
    check(fs_.close(fd));
  }
  // For a file whose bytes have already been flushed: what close says changes nothing.
  void release() {
    if (fd_ >= 0) fs_.close(fd_);
    fd_ = -1;
  }

 private:
  FileSystem& fs_;
  int fd_;
};

}  // namespace lk::save
