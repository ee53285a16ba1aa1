// A file system for tests that passes every call on to a real one, counts the calls, and makes a
// chosen call fail: the 3rd write from now with ENOSPC, a write that stores only 2 of its bytes, the
// next rename, every open of one name, ... A test can first run an operation to count its calls and
// then run it again with a fault at each of them in turn.
#pragma once

#include <array>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace lk {

class FaultyFileSystem : public FileSystem {
 public:
  enum class Call {
    // clang-format off
    Open, Read, Write, Close, Fsync, Ftruncate, Rename, Unlink, SyncDirectory, List,
    Link, Stat, Fstat, ReadLink, Fchmod, Fchown, Lock, OpenUnnamed, NameUnnamed
    // clang-format on
  };
  static constexpr std::size_t kCallKinds = 19;

  struct Fault {
    Call call;
    int nth = 1;                            // the nth call of that kind after the fault is armed (1 = the next one)
    int error = 0;                          // errno to report; 0 with a shortWrite: the write only stores less
    std::optional<std::size_t> shortWrite;  // Write only: store this many bytes and report that count
    bool persistent = false;                // also every later call of that kind (a disk that stays full)
    // Open, Rename and Link (either name), Unlink, Stat, ReadLink, OpenUnnamed (its folder), NameUnnamed:
    // only calls on this name count (the
    // last part of a path is enough: "RAPORT" matches "../shared/RAPORT"; a name ending in "*" matches
    // every name it begins).
    std::string name;
  };

  explicit FaultyFileSystem(FileSystem& inner) : inner_(inner) {}

  void arm(Fault fault);
  // The usual faults.
  void failNth(Call call, int nth, int error) { arm({call, nth, error, std::nullopt, false, {}}); }
  void shortWriteNth(int nth, std::size_t keep) { arm({Call::Write, nth, 0, keep, false, {}}); }
  void diskFullFrom(int nthWrite) { arm({Call::Write, nthWrite, ENOSPC, std::nullopt, true, {}}); }
  void clearFaults() { faults_.clear(); }

  // Calls of a kind (or all) since construction or the last resetCounts; failed ones included.
  int calls(Call call) const { return counts_[index(call)]; }
  int totalCalls() const;
  int faultsHit() const { return hits_; }
  void resetCounts();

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
  int readLink(const std::string& name, std::string& target) override;
  int fchmod(int fd, unsigned mode) override;
  int fchown(int fd, int owner, int group) override;
  int lock(int fd, Nanos patience) override;
  int syncDirectory(const std::string& folder) override;
  int openUnnamed(const std::string& folder, int mode) override;
  int nameUnnamed(int fd, const std::string& name) override;
  // flushWhile is FileSystem's own: the work, then this seam's fsync, counted and failed like any
  // other (the inner file system's would flush on a thread of its own, out of the count).
  int absolute(const std::string& name, std::string& path) override { return inner_.absolute(name, path); }
  std::vector<std::string> list(int& error) override;

 private:
  struct Armed {
    Fault fault;
    int seen = 0;
  };
  static std::size_t index(Call call) { return static_cast<std::size_t>(call); }
  // Counts the call and returns the fault that strikes it, if any.
  const Fault* strike(Call call, const std::string& name = {}, const std::string& other = {});

  FileSystem& inner_;
  std::vector<Armed> faults_;
  std::array<int, kCallKinds> counts_{};
  int hits_ = 0;
};

}  // namespace lk
