// The real file system of the host, under the seam that Disk works through.
#pragma once

#include <string>

#include "platform/FileSystem.h"

namespace lk {

// The real file system. An empty directory means the process's current directory, looked up anew at
// every call (so that a change of directory takes effect, as after the command shell).
class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string directory = {}) : dir_(std::move(directory)) {}
  int open(const std::string& name, int flags, int mode) override;
  ssize_t read(int fd, void* buf, std::size_t n) override;
  ssize_t pread(int fd, void* buf, std::size_t n, off_t offset) override;
  ssize_t write(int fd, const void* buf, std::size_t n) override;
  int close(int fd) override;
  int fsync(int fd) override;
  int startWriteBack(int fd, off_t offset, off_t length) override;
  int flushWhile(int fd, const std::function<void()>& work) override;
  int openUnnamed(const std::string& folder, int mode) override;
  int nameUnnamed(int fd, const std::string& name) override;
  int ftruncate(int fd, off_t size) override;
  int rename(const std::string& from, const std::string& to) override;
  int unlink(const std::string& name) override;
  int link(const std::string& existing, const std::string& name) override;
  int stat(const std::string& name, FileInfo& info, bool followLinks) override;
  int fstat(int fd, FileInfo& info) override;
  int readLink(const std::string& name, std::string& target) override;
  int fchmod(int fd, unsigned mode) override;
  int fchown(int fd, int owner, int group) override;
  int lock(int fd, Nanos patience) override;
  int syncDirectory(const std::string& folder) override;
  int absolute(const std::string& name, std::string& path) override;
  std::vector<std::string> list(int& error) override;
  const std::string& directory() const { return dir_; }

 private:
  std::string path(const std::string& name) const;
  std::string dir_;
};

}  // namespace lk
