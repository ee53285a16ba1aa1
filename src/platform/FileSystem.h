// The thin system-call seam under Disk. Every call works on names inside one directory (the
// program's current directory, or a test's temporary one) and reports failure as -errno, so that
// a test can make a chosen write, rename or delete fail.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace lk {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // open(2) flags and mode; the name is a plain file name in the directory. Returns fd or -errno.
  virtual int open(const std::string& name, int flags, int mode) = 0;
  virtual ssize_t read(int fd, void* buf, std::size_t n) = 0;    // bytes or -errno
  virtual ssize_t write(int fd, const void* buf, std::size_t n) = 0;  // bytes or -errno
  virtual int close(int fd) = 0;
  virtual int fsync(int fd) = 0;
  virtual int ftruncate(int fd, off_t size) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int unlink(const std::string& name) = 0;
  // Makes renames and creations in the directory durable.
  virtual int syncDirectory() = 0;
  // The names in the directory (regular files and others alike), or -errno in `error`.
  virtual std::vector<std::string> list(int& error) = 0;
};

}  // namespace lk
