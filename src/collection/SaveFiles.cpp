#include "collection/SaveFiles.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

namespace lk::save {

void failErrno(int negativeErrno, int where) { throw DosError(dosErrorFromErrno(-negativeErrno), where); }

bool exists(FileSystem& fs, const std::string& name) {
  FileInfo info;
  const int r = fs.stat(name, info, false);
  if (r == -ENOENT) return false;
  check(r);
  return true;
}

std::optional<std::string> readSmallFile(FileSystem& fs, const std::string& name) {
  const int fd = fs.open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0);
  if (fd == -ENOENT) return std::nullopt;
  check(fd);
  Descriptor file(fs, fd);
  std::string bytes;
  char buf[4096];
  for (;;) {
    const ssize_t n = fs.read(fd, buf, sizeof buf);
    if (n < 0) failErrno(static_cast<int>(n));
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
    if (bytes.size() > 1'000'000) break;  // no log of ours is this long
  }
  return bytes;
}

void writeAll(FileSystem& fs, int fd, std::string_view bytes, int where) {
  if (bytes.empty()) return;
  const ssize_t n = fs.write(fd, bytes.data(), bytes.size());
  if (n < 0) failErrno(static_cast<int>(n), where);
  if (static_cast<std::size_t>(n) < bytes.size()) throw DosError(dos::kDiskFull, where);
}

void removeIfThere(FileSystem& fs, const std::string& name) {
  const int r = fs.unlink(name);
  if (r < 0 && r != -ENOENT) failErrno(r);
}

void syncFolders(FileSystem& fs, const std::vector<std::string>& folders) {
  std::vector<std::string> done;
  for (const std::string& f : folders) {
    if (std::find(done.begin(), done.end(), f) != done.end()) continue;
    done.push_back(f);
    const int r = fs.syncDirectory(f);
    if (r != -ENOENT) check(r);
  }
}

}  // namespace lk::save
