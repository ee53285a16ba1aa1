#include "platform/backends/PosixFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace lk {

namespace {

// Regular files do not return EINTR in practice, but a signal handler installed by the terminal
// backend must never turn a harmless interruption into a disk error.
template <typename Call>
auto retryInterrupted(Call call) {
  for (;;) {
    auto r = call();
    if (r >= 0 || errno != EINTR) return r < 0 ? decltype(r)(-errno) : r;
  }
}

}  // namespace

std::string PosixFileSystem::path(const std::string& name) const {
  return dir_.empty() ? name : dir_ + "/" + name;
}

int PosixFileSystem::open(const std::string& name, int flags, int mode) {
  // O_CLOEXEC: the command shell must not inherit the data files.
  return retryInterrupted([&] { return ::open(path(name).c_str(), flags | O_CLOEXEC, mode); });
}

ssize_t PosixFileSystem::read(int fd, void* buf, std::size_t n) {
  return retryInterrupted([&] { return ::read(fd, buf, n); });
}

ssize_t PosixFileSystem::write(int fd, const void* buf, std::size_t n) {
  // An interrupted write that stored nothing returns -1/EINTR, so trying again stays one store.
  return retryInterrupted([&] { return ::write(fd, buf, n); });
}

int PosixFileSystem::close(int fd) {
  // Never retried: on Linux the descriptor is gone even when close reports EINTR.
  return ::close(fd) < 0 ? -errno : 0;
}

int PosixFileSystem::fsync(int fd) {
  return retryInterrupted([&] { return ::fsync(fd); });
}

int PosixFileSystem::ftruncate(int fd, off_t size) {
  return retryInterrupted([&] { return ::ftruncate(fd, size); });
}

int PosixFileSystem::rename(const std::string& from, const std::string& to) {
  return std::rename(path(from).c_str(), path(to).c_str()) < 0 ? -errno : 0;
}

int PosixFileSystem::unlink(const std::string& name) {
  return ::unlink(path(name).c_str()) < 0 ? -errno : 0;
}

int PosixFileSystem::syncDirectory() {
  const std::string dir = dir_.empty() ? "." : dir_;
  int fd = retryInterrupted([&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return fd;
  int r = retryInterrupted([&] { return ::fsync(fd); });
  ::close(fd);
  // Some file systems cannot sync a directory at all; the rename itself has still happened.
  if (r == -EINVAL || r == -ENOTSUP) r = 0;
  return r;
}

std::vector<std::string> PosixFileSystem::list(int& error) {
  error = 0;
  std::vector<std::string> names;
  DIR* d = ::opendir(dir_.empty() ? "." : dir_.c_str());
  if (d == nullptr) {
    error = -errno;
    return names;
  }
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d);
    if (e == nullptr) {
      if (errno != 0) error = -errno;
      break;
    }
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(d);
  if (error != 0) names.clear();
  return names;
}

}  // namespace lk
