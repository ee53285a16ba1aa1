// The thin system-call seam under Disk and the collection's saves. Every call works on names relative
// to one directory (the program's current directory, or a test's temporary one); a name may also be a
// path through other folders or an absolute path, as a symbolic link leads. Failure is reported as
// -errno, so that a test can make a chosen write, rename or delete fail.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"

namespace lk {

enum class FileType : std::uint8_t { Regular, Directory, Link, Other };

struct FileInfo {
  FileType type = FileType::Other;
  std::int64_t size = 0;
  unsigned mode = 0;  // the permission bits
  unsigned owner = 0;
  unsigned group = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t changed = 0;  // the last change of its bytes or its attributes (ctime), in ns
  bool sameFile(const FileInfo& other) const { return device == other.device && inode == other.inode; }
};

// The byte whose lock makes saves take turns: no file of ours is ever this long, so no reader reads it.
inline constexpr off_t kLockByte = off_t{1} << 30;

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // open(2) flags and mode. Returns fd or -errno. Descriptors never pass to programs started later.
  virtual int open(const std::string& name, int flags, int mode) = 0;
  virtual ssize_t read(int fd, void* buf, std::size_t n) = 0;  // bytes or -errno
  virtual ssize_t pread(int fd, void* buf, std::size_t n, off_t offset) = 0;
  virtual ssize_t write(int fd, const void* buf, std::size_t n) = 0;  // bytes or -errno
  virtual int close(int fd) = 0;
  virtual int fsync(int fd) = 0;
  // Asks the system to start writing `length` bytes of fd from `offset` to the disk and returns
  // without waiting for them. A hint only: nothing is durable before fsync, and a refusal changes
  // nothing (the fsync that follows reports what is wrong). It lets the disk work while the rest of
  // a large file is still being made.
  virtual int startWriteBack(int fd, off_t offset, off_t length);
  // Flushes fd as fsync does while `work` runs on the calling thread, and gives fsync's result once
  // both are done (an exception of `work` is thrown on after the flush has ended). The default runs
  // `work` first and flushes after it: what a caller may rely on is only that the flush is over when
  // this returns, never that it is over while `work` runs.
  virtual int flushWhile(int fd, const std::function<void()>& work);
  // A new file in `folder` ("" for the directory itself) that has no name yet, open for reading and
  // writing (O_TMPFILE): until nameUnnamed gives it one, neither a kill nor a power cut can leave it
  // behind. -errno where the file system makes no such files or could not name them later; the
  // default makes none (-EOPNOTSUPP).
  virtual int openUnnamed(const std::string& folder, int mode);
  // Gives a file of openUnnamed its name (in the folder it was made in), as link() would: never over
  // a name that is there already, a link at the name included.
  virtual int nameUnnamed(int fd, const std::string& name);
  virtual int ftruncate(int fd, off_t size) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int unlink(const std::string& name) = 0;
  // A second name for a file (a hard link); fails where the file system has none.
  virtual int link(const std::string& existing, const std::string& name) = 0;
  // What a name is; with followLinks a symbolic link is looked through to its target.
  virtual int stat(const std::string& name, FileInfo& info, bool followLinks) = 0;
  virtual int fstat(int fd, FileInfo& info) = 0;
  // The target a symbolic link names, as written in the link.
  virtual int readLink(const std::string& name, std::string& target) = 0;
  virtual int fchmod(int fd, unsigned mode) = 0;
  // -1 leaves the owner or the group as it is.
  virtual int fchown(int fd, int owner, int group) = 0;
  // Takes an exclusive lock of the file open as fd (it needs to be open for writing), on its byte
  // kLockByte, far past the end of any data file (as SQLite locks a byte at 1 GiB), waiting
  // for another process's lock at most `patience`; -ETIMEDOUT when that is not enough. The lock goes
  // with the descriptor's close, and with the process.
  virtual int lock(int fd, Nanos patience) = 0;
  // Makes renames and creations in a folder durable; an empty folder is the directory itself.
  virtual int syncDirectory(const std::string& folder) = 0;
  // The name as an absolute path, for a note that must still lead to the file from another folder.
  virtual int absolute(const std::string& name, std::string& path) = 0;
  // The names in the directory itself (regular files and others alike), or -errno in `error`.
  virtual std::vector<std::string> list(int& error) = 0;
  // The user the files are opened for (the effective user id).
  virtual unsigned userId();
};

// Where a name leads when only trusted symbolic links are followed. A link is trusted when it belongs
// to the user who runs the program or to the owner of the folder it lies in: in a folder that others
// may write to, anyone else's link may have been planted to make us write where they cannot. This is
// the rule the kernel applies in sticky folders (fs.protected_symlinks), applied in every folder, since
// a class folder need not be sticky. Each relative target is taken from the folder of its link.
struct LinkWalk {
  std::string path;     // the file reached, or as far as the names go (a name that leads nowhere)
  std::string refused;  // the first link that is not trusted ("" when none): `path` stops at it
};
LinkWalk followTrustedLinks(FileSystem& fs, const std::string& name);

// A name as the error log may show it: every byte that is no printable ASCII as \xNN, so that a name
// planted with control sequences in it cannot act on the terminal where the log is read.
std::string shownName(std::string_view name);

// The folder part of a name ("" for a plain name, "/" for a name in the root) and the last part.
std::string folderOf(const std::string& name);
std::string baseOf(const std::string& name);
// `name` as seen from `folder` ("" is the directory itself): a plain name joined to it, an absolute
// path as it is.
std::string inFolder(const std::string& folder, const std::string& name);

}  // namespace lk
