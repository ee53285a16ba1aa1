#include "platform/backends/PosixFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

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

std::string PosixFileSystem::path(const std::string& name) const { return inFolder(dir_, name); }

namespace {

FileInfo infoOf(const struct stat& st) {
  FileInfo info;
  info.type = S_ISREG(st.st_mode)   ? FileType::Regular
              : S_ISDIR(st.st_mode) ? FileType::Directory
              : S_ISLNK(st.st_mode) ? FileType::Link
                                    : FileType::Other;
  info.size = st.st_size;
  info.mode = st.st_mode & 07777;
  info.owner = st.st_uid;
  info.group = st.st_gid;
  info.device = st.st_dev;
  info.inode = st.st_ino;
  info.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  return info;
}

}  // namespace

int PosixFileSystem::open(const std::string& name, int flags, int mode) {
  // O_CLOEXEC: the command shell must not inherit the data files.
  return retryInterrupted([&] { return ::open(path(name).c_str(), flags | O_CLOEXEC, mode); });
}

ssize_t PosixFileSystem::read(int fd, void* buf, std::size_t n) {
  return retryInterrupted([&] { return ::read(fd, buf, n); });
}

ssize_t PosixFileSystem::pread(int fd, void* buf, std::size_t n, off_t offset) {
  return retryInterrupted([&] { return ::pread(fd, buf, n, offset); });
}

int PosixFileSystem::absolute(const std::string& name, std::string& out) {
  const std::string p = path(name);
  if (p.starts_with('/')) {
    out = p;
    return 0;
  }
  std::string cwd(4096, '\0');
  if (::getcwd(cwd.data(), cwd.size()) == nullptr) return -errno;
  cwd.resize(std::char_traits<char>::length(cwd.data()));
  out = inFolder(cwd, p);
  return 0;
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
  // The bytes and what is needed to read them back (the size): the times of the file are not worth
  // a second write to the disk.
  return retryInterrupted([&] { return ::fdatasync(fd); });
}

int PosixFileSystem::startWriteBack(int fd, off_t offset, off_t length) {
  // Only starts the writing of pages already dirty; it neither waits nor flushes the file's
  // metadata, so it is no flush.
  return ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE) < 0 ? -errno : 0;
}

namespace {

struct Flush {
  int fd;
  int result = 0;
  bool free = false;  // whether `anywhere` holds the processors the caller may run on
  cpu_set_t anywhere{};
};

void* flushOnItsThread(void* arg) {
  auto* flush = static_cast<Flush*>(arg);
  // Started where the caller runs; from here on the flush may be woken wherever there is room.
  if (flush->free) ::pthread_setaffinity_np(::pthread_self(), sizeof flush->anywhere, &flush->anywhere);
  flush->result = retryInterrupted([&] { return ::fdatasync(flush->fd); });
  return nullptr;
}

}  // namespace

int PosixFileSystem::flushWhile(int fd, const std::function<void()>& work) {
  // The flush waits for the disk, the work for the processor: on a thread of its own the flush takes
  // nothing from the work's time. It flushes a descriptor of its own, so that what the work opens
  // and closes meanwhile can never be given the number of the file being flushed. The thread takes no
  // signal: the program's handlers expect to run on its own threads.
  // It is started on the processor this thread runs on, which it is then given for a moment: left
  // to the system, it was placed on an idle processor and waited 1 to 3 ms there for its first
  // instruction on a virtual machine, longer than the flush itself took. Once it has started the
  // flush, it sleeps until the disk is done and may be woken on any processor.
  Flush flush{::fcntl(fd, F_DUPFD_CLOEXEC, 0)};
  if (flush.fd < 0) {
    work();
    return fsync(fd);
  }
  pthread_attr_t attr;
  ::pthread_attr_init(&attr);
  flush.free = ::pthread_getaffinity_np(::pthread_self(), sizeof flush.anywhere, &flush.anywhere) == 0;
  if (const int cpu = ::sched_getcpu(); flush.free && cpu >= 0 && cpu < CPU_SETSIZE) {
    cpu_set_t here;
    CPU_ZERO(&here);
    CPU_SET(static_cast<unsigned>(cpu), &here);
    ::pthread_attr_setaffinity_np(&attr, sizeof here, &here);
  }
  sigset_t all, before;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  pthread_t flusher;
  const bool started = ::pthread_create(&flusher, &attr, flushOnItsThread, &flush) == 0;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::pthread_attr_destroy(&attr);
  if (!started) {
    // No thread to be had: the same flush, after the work.
    ::close(flush.fd);
    work();
    return fsync(fd);
  }
  ::sched_yield();
  try {
    work();
  } catch (...) {
    ::pthread_join(flusher, nullptr);
    ::close(flush.fd);
    throw;
  }
  ::pthread_join(flusher, nullptr);
  ::close(flush.fd);
  return flush.result;
}

namespace {

// An unnamed file is named through its entry in /proc (linkat with AT_EMPTY_PATH needs a right a
// user does not have), so without /proc none is made.
bool canNameUnnamed() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

std::string procPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

int PosixFileSystem::openUnnamed(const std::string& folder, int mode) {
  if (!canNameUnnamed()) return -EOPNOTSUPP;
  const std::string dir = folder.empty() ? (dir_.empty() ? "." : dir_) : path(folder);
  // Without O_EXCL: such a file can be given a name later. File systems that make none say so with
  // EOPNOTSUPP, and kernels that do not know the flag with EISDIR or EINVAL.
  return retryInterrupted([&] { return ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode); });
}

int PosixFileSystem::nameUnnamed(int fd, const std::string& name) {
  // AT_SYMLINK_FOLLOW follows only the entry of our own descriptor to its file; at the new name
  // linkat follows nothing and refuses a name that is taken, a planted link included.
  return ::linkat(AT_FDCWD, procPathOf(fd).c_str(), AT_FDCWD, path(name).c_str(), AT_SYMLINK_FOLLOW) < 0 ? -errno : 0;
}

int PosixFileSystem::ftruncate(int fd, off_t size) {
  return retryInterrupted([&] { return ::ftruncate(fd, size); });
}

int PosixFileSystem::rename(const std::string& from, const std::string& to) {
  return std::rename(path(from).c_str(), path(to).c_str()) < 0 ? -errno : 0;
}

int PosixFileSystem::unlink(const std::string& name) { return ::unlink(path(name).c_str()) < 0 ? -errno : 0; }

int PosixFileSystem::syncDirectory(const std::string& folder) {
  const std::string dir = folder.empty() ? (dir_.empty() ? "." : dir_) : path(folder);
  int fd = retryInterrupted([&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return fd;
  int r = retryInterrupted([&] { return ::fsync(fd); });
  ::close(fd);
  // Some file systems cannot sync a directory at all; the rename itself has still happened.
  if (r == -EINVAL || r == -ENOTSUP) r = 0;
  return r;
}

int PosixFileSystem::link(const std::string& existing, const std::string& name) {
  return ::link(path(existing).c_str(), path(name).c_str()) < 0 ? -errno : 0;
}

int PosixFileSystem::stat(const std::string& name, FileInfo& info, bool followLinks) {
  struct stat st {};
  const int r = followLinks ? ::stat(path(name).c_str(), &st) : ::lstat(path(name).c_str(), &st);
  if (r < 0) return -errno;
  info = infoOf(st);
  return 0;
}

int PosixFileSystem::fstat(int fd, FileInfo& info) {
  struct stat st {};
  if (::fstat(fd, &st) < 0) return -errno;
  info = infoOf(st);
  return 0;
}

int PosixFileSystem::readLink(const std::string& name, std::string& target) {
  std::string buf(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path(name).c_str(), buf.data(), buf.size());
    if (n < 0) return -errno;
    if (static_cast<std::size_t>(n) < buf.size()) {
      target.assign(buf.data(), static_cast<std::size_t>(n));
      return 0;
    }
    buf.resize(buf.size() * 2);
  }
}

int PosixFileSystem::fchmod(int fd, unsigned mode) { return ::fchmod(fd, static_cast<mode_t>(mode)) < 0 ? -errno : 0; }

int PosixFileSystem::fchown(int fd, int owner, int group) {
  return ::fchown(fd, static_cast<uid_t>(owner), static_cast<gid_t>(group)) < 0 ? -errno : 0;
}

int PosixFileSystem::lock(int fd, Nanos patience) {
  // An open-file-description lock belongs to this descriptor alone: the program's other descriptors
  // of the same file (a reading of the collection) can open and close without releasing it, and it is
  // released by the system whatever way the process ends. Where the kernel has none, flock serves.
  // The lock is on one byte that no reader reads, so that where byte-range locks are mandatory (SMB
  // shares served by Windows) a read of the file never waits for it.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = kLockByte;
  whole.l_len = 1;
  bool useFlock = false;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::nanoseconds(patience);
  auto pause = std::chrono::milliseconds(2);
  for (;;) {
    int r = useFlock ? ::flock(fd, LOCK_EX | LOCK_NB) : ::fcntl(fd, F_OFD_SETLK, &whole);
    if (r == 0) return 0;
    const int e = errno;
    if (!useFlock && e == EINVAL) {
      useFlock = true;
      continue;
    }
    if (e == EINTR) continue;
    if (e != EAGAIN && e != EACCES && e != EWOULDBLOCK) return -e;
    if (std::chrono::steady_clock::now() >= giveUp) return -ETIMEDOUT;
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(50)) pause *= 2;
  }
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
