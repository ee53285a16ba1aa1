// The lock that makes trainers sharing a folder take turns at saving: the system's own lock of the
// real collection file (it dies with its process, so no lock file can stay behind), taken on a byte far
// past the end of any collection. Readers never read there, so that even where locks are mandatory (a
// share served by Windows) a reader never waits for a save.
#pragma once

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileSystem.h"

namespace lk::save {

class CollectionLock {
 public:
  explicit CollectionLock(FileSystem& fs) : fs_(fs) {}
  ~CollectionLock() { release(); }
  CollectionLock(const CollectionLock&) = delete;
  CollectionLock& operator=(const CollectionLock&) = delete;

  // Waits for the collection (at most `patience`). Another trainer's lock held too long is an access
  // refusal (DosError 75); a lock the file system cannot give at all is one too, with the reason in
  // the error log. No collection yet: nothing to lock, nobody can be saving into it.
  void take(const std::string& collection, Nanos patience);
  // Locks a new collection file, open as fd, before it is renamed into place, so that whoever opens
  // the name from then on waits for the end of this save. The descriptor stays the caller's.
  void holdNew(int fd);
  void release();

 private:
  FileSystem& fs_;
  std::vector<int> held_;  // descriptors holding the lock
};

}  // namespace lk::save
