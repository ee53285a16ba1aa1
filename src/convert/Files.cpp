#include "convert/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "convert/Failure.h"

namespace lk::convert {

namespace {

[[noreturn]] void failSystem(const std::string& path, std::string_view doing, int error) {
  throw Failure(path + ": cannot " + std::string(doing) + ": " + std::strerror(error));
}

std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t newFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The name of a temporary file, removed with it unless it was renamed into place.
struct TemporaryName {
  std::string path;
  bool exists = false;
  ~TemporaryName() {
    if (exists) ::unlink(path.c_str());
  }
};

// A complete temporary copy of one output beside its target.
class PendingFile {
 public:
  explicit PendingFile(const Output& out) : target_(out.path), temp_{out.path + ".XXXXXX"} {
    int fd = ::mkstemp(temp_.path.data());
    if (fd < 0) failSystem(target_, "create a temporary file", errno);
    temp_.exists = true;
    int error = 0;
    const char* p = out.bytes.data();
    std::size_t left = out.bytes.size();
    while (left > 0 && error == 0) {
      ssize_t n = ::write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) error = n < 0 ? errno : ENOSPC;
      else p += n, left -= static_cast<std::size_t>(n);
    }
    if (error == 0 && ::fchmod(fd, newFileMode()) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) failSystem(target_, "write", error);
  }

  void commit() {
    if (::rename(temp_.path.c_str(), target_.c_str()) != 0) failSystem(target_, "replace", errno);
    temp_.exists = false;
    // The rename itself must reach the disk too.
    int dir = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }

 private:
  std::string target_;
  TemporaryName temp_;
};

}  // namespace

std::string readWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) failSystem(path, "open", errno);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    failSystem(path, "read", EISDIR);
  }
  std::string bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      failSystem(path, "read", error);
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

void writeOutputs(const std::vector<Output>& outputs) {
  std::vector<std::unique_ptr<PendingFile>> pending;
  for (const Output& out : outputs) pending.push_back(std::make_unique<PendingFile>(out));
  for (auto& p : pending) p->commit();
}

}  // namespace lk::convert
