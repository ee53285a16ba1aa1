// The real files of one directory, with a model of what a power cut would leave of them: only what was
// made durable survives. A file's bytes are durable once it has been flushed (fsync); a name, a
// creation, a rename or a removal once its folder has been flushed. cut() rewrites the directory to
// that durable state, as the machine would find it on the next start.
//
// The model is the least a POSIX file system promises. Real ones often keep more (a journal that
// orders renames after the data before them); a program that survives this model survives them.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/backends/PosixFileSystem.h"

namespace lk {

class PowerCutFileSystem : public PosixFileSystem {
 public:
  // Takes what the directory holds now as durable.
  explicit PowerCutFileSystem(std::string directory);

  int fsync(int fd) override;
  // The flush after the work, through fsync above: the model knows the bytes it made durable, and a
  // stop during the work finds the file not yet flushed, the latest a real flush may end.
  int flushWhile(int fd, const std::function<void()>& work) override {
    work();
    return fsync(fd);
  }
  int syncDirectory(const std::string& folder) override;

  // The directory as the power cut leaves it: every name that was not durable goes, every durable name
  // comes back with the bytes its file last had on the disk.
  void cut();

 private:
  std::map<std::string, std::uint64_t> names();
  std::string contentOfDescriptor(int fd);
  std::string contentOfName(const std::string& name);

  std::string dir_;
  std::map<std::string, std::uint64_t> durable_names_;  // name -> inode
  std::map<std::uint64_t, std::string> durable_bytes_;  // inode -> bytes
};

}  // namespace lk
