// What the fuzz targets share: a file system held in memory, the scripted terminal playing the keys
// on the caller's thread, and a check that stops the run with a message when an invariant breaks.
//
// Everything runs synchronously, so one input is one short, deterministic run of a real screen.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Control.h"
#include "platform/FileSystem.h"
#include "platform/Pc.h"
#include "platform/Shell.h"
#include "platform/testkit/ScriptedTerminal.h"
#include "platform/testkit/TestClock.h"

// An invariant of the program: when it does not hold, the input that broke it is a finding.
#define LK_FUZZ_CHECK(cond, ...)                                                        \
  do {                                                                                  \
    if (!(cond)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #cond); \
      std::fprintf(stderr, "  " __VA_ARGS__);                                           \
      std::fprintf(stderr, "\n");                                                       \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)

namespace lk::fuzz {

// The files of one directory, in memory. Only what Disk asks of a file system: plain files, no
// directories, every name as given (Disk does the case matching).
class MemoryFileSystem : public FileSystem {
 public:
  void put(const std::string& name, std::string bytes);
  const std::string* get(const std::string& name) const;

  int open(const std::string& name, int flags, int mode) override;
  ssize_t read(int fd, void* buf, std::size_t n) override;
  ssize_t pread(int fd, void* buf, std::size_t n, off_t offset) override;
  ssize_t write(int fd, const void* buf, std::size_t n) override;
  int close(int fd) override;
  int fsync(int fd) override;
  int ftruncate(int fd, off_t size) override;
  int rename(const std::string& from, const std::string& to) override;
  int unlink(const std::string& name) override;
  int link(const std::string& existing, const std::string& name) override;
  int stat(const std::string& name, FileInfo& info, bool followLinks) override;
  int fstat(int fd, FileInfo& info) override;
  int readLink(const std::string&, std::string&) override { return -EINVAL; }
  int fchmod(int fd, unsigned) override { return open_.count(fd) ? 0 : -EBADF; }
  int fchown(int fd, int, int) override { return open_.count(fd) ? 0 : -EBADF; }
  int lock(int fd, Nanos) override { return open_.count(fd) ? 0 : -EBADF; }
  int syncDirectory(const std::string&) override { return 0; }
  int absolute(const std::string& name, std::string& path) override {
    path = name.starts_with('/') ? name : "/" + name;
    return 0;
  }
  std::vector<std::string> list(int& error) override;

  int openDescriptors() const { return static_cast<int>(open_.size()); }
  // Reads hand out at most this many bytes at a time (a short read is a read all the same).
  std::size_t maxRead = 0;

 private:
  struct Node {
    std::string bytes;
    std::uint64_t inode = 0;
  };
  struct Open {
    std::shared_ptr<Node> node;
    std::size_t pos = 0;
    bool reading = false;
    bool append = false;
  };
  FileInfo infoOf(const Node& node) const;
  std::map<std::string, std::shared_ptr<Node>> files_;
  std::map<int, Open> open_;
  int next_fd_ = 3;
  std::uint64_t next_inode_ = 1;
};

class NoShell : public Shell {
 public:
  void interactive() override {}
  void command(std::string_view) override {}
  void changeToRoot() override {}
};

// How a screen's run ended.
struct Outcome {
  enum class Kind { Restarted, ScriptEnded, Ended, Failed } kind = Kind::ScriptEnded;
  int error = 0;  // the DOS error number when Failed
};

// One Pc over the given files and keys; `screen` runs until it restarts, fails or runs out of keys.
class Rig {
 public:
  // A screen that waits this often without ending is looping: no real screen needs that many waits
  // for the few keys of a script.
  static constexpr int kMaxWaits = 20000;

  explicit Rig(const std::vector<Key>& keys);

  Outcome run(const std::function<void(Pc&)>& screen);

  MemoryFileSystem files;
  TestClock clock;
  ScriptedTerminal terminal;
  NoShell shell;
  Pc pc;

 private:
  int waits_ = 0;
};

// Errors a data file can cause: the file error handler's business, not a fault of the program.
bool isFileError(int number);

// A key from one byte of fuzz input: mostly letters and the keys the screens know, now and then any
// character or extended key.
Key keyFromByte(std::uint8_t b);

// Typed digits, as keys.
std::vector<Key> digitKeys(long long n);

}  // namespace lk::fuzz
