#include "collection/CollectionLock.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "collection/SaveFiles.h"
#include "platform/DosError.h"

namespace lk::save {

namespace {

constexpr int kLockTries = 100;

// A lock that the file system cannot give (ENOLCK: a network share without its lock service) is told
// as the file error it comes nearest to, the access refusal, never as a want of memory that ends the
// program; a failure with a screen of its own (a full or read-only disk) keeps it.
[[noreturn]] void lockRefused(const std::string& file, int negativeErrno) {
  std::fprintf(stderr, "leksotron: %s cannot be locked against other trainers' saves: %s\n", shownName(file).c_str(),
               std::strerror(-negativeErrno));
  const int number = dosErrorFromErrno(-negativeErrno);
  throw DosError(number == dos::kOther || number == dos::kOutOfMemory ? dos::kPermissionDenied : number);
}

}  // namespace

void CollectionLock::take(const std::string& collection, Nanos patience) {
  // A save that renames a new collection into its place locks the new one before it goes in, so
  // whoever opens the name meanwhile waits. A file that was replaced while we waited is the wrong one:
  // take the new.
  for (int attempt = 0; attempt < kLockTries; ++attempt) {
    const int fd = fs_.open(collection, O_RDWR | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0);
    if (fd == -ENOENT) return;
    check(fd);
    const int r = fs_.lock(fd, patience);
    if (r < 0) {
      fs_.close(fd);
      if (r == -ETIMEDOUT) throw DosError(dos::kPermissionDenied);  // another save took too long
      lockRefused(collection, r);
    }
    FileInfo held, named;
    if (fs_.fstat(fd, held) == 0 && held.type != FileType::Regular) {
      fs_.close(fd);
      throw DosError(dos::kPermissionDenied);  // a FIFO or a device is no collection
    }
    if (fs_.fstat(fd, held) == 0 && fs_.stat(collection, named, true) == 0 && held.sameFile(named)) {
      held_.push_back(fd);
      return;
    }
    fs_.close(fd);
  }
}

void CollectionLock::holdNew(int fd) {
  // Nobody else knows the new file's name yet: a lock refused here is the file system's refusal.
  const int r = fs_.lock(fd, 0);
  if (r < 0 && r != -ETIMEDOUT) lockRefused("the new collection", r);
}

void CollectionLock::release() {
  for (int fd : held_) fs_.close(fd);
  held_.clear();
}

}  // namespace lk::save
