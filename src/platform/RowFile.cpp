#include "platform/RowFile.h"

#include <fcntl.h>

#include <cstring>

namespace lk {

std::string rowFileError(long long negativeErrno) {
  // ELOOP is what O_NOFOLLOW gives for a link: say what it means.
  if (negativeErrno == -ELOOP) return "it is a symbolic link, which is not followed";
  return std::strerror(static_cast<int>(-negativeErrno));
}

std::string findRowFile(FileSystem& files, RowFileName name) {
  int error = 0;
  const std::vector<std::string> names = files.list(error);
  for (const std::string& n : names)
    if (n == name.name) return n;
  for (const std::string& n : names)
    if (name.matches(n)) return n;
  return std::string(name.name);
}

std::string appendRow(FileSystem& files, const std::string& name, std::string_view header, const std::string& row,
                      Links links, CutRows cut) {
  // O_NONBLOCK: a FIFO of that name must not hold the test screen up.
  constexpr int kAppend = O_APPEND | O_NONBLOCK | O_NOFOLLOW;
  std::string bytes;
  bool fresh = false;
  int fd = files.open(name, O_WRONLY | O_CREAT | O_EXCL | kAppend, 0666);
  if (fd >= 0) {
    bytes = std::string(header) + row;
    fresh = true;
  } else if (fd == -EEXIST) {
    std::string path = name;
    if (links == Links::Trusted) {
      // A link that another user planted would have the row appended wherever they chose, with our
      // rights: it is followed only when it is trusted, and the file it leads to is opened without
      // following a link that may have been put in its place since.
      const LinkWalk walk = followTrustedLinks(files, name);
      if (!walk.refused.empty()) return shownName(walk.refused) + " is a link of another user's, not followed";
      path = walk.path;
    }
    // An empty file was emptied by hand, or another trainer has just made it and is writing its
    // header: either way it gets one, and the readers pass over a second header.
    fd = files.open(path, O_RDWR | kAppend, 0);
    bool empty = false;
    if (fd >= 0) {
      char c;
      empty = files.read(fd, &c, 1) == 0;
    } else if (fd == -EACCES) {
      fd = files.open(path, O_WRONLY | kAppend, 0);  // a file that may be written but not read
    }
    if (fd < 0) return rowFileError(fd);
    bytes = empty ? std::string(header) + row : row;
    fresh = empty;
  } else {
    return rowFileError(fd);
  }
  FileInfo info;
  if (const int st = files.fstat(fd, info); st < 0 || info.type != FileType::Regular) {
    files.close(fd);
    return st < 0 ? rowFileError(st) : "it is not a regular file";
  }
  // A row cut short by a kill left no line end: the new row starts on a line of its own. (The size
  // may be seen while another trainer's row is half copied in; the new row then follows an empty
  // line, which readers pass over.)
  if (cut == CutRows::Ended && !fresh && info.size > 0) {
    char last = '\n';
    if (files.pread(fd, &last, 1, static_cast<off_t>(info.size - 1)) == 1 && last != '\n') bytes = "\r\n" + bytes;
  }
  std::string why;
  const ssize_t written = files.write(fd, bytes.data(), bytes.size());
  if (written < 0) {
    why = rowFileError(written);
  } else if (static_cast<std::size_t>(written) < bytes.size()) {
    // The disk filled up inside the row: end the piece's line, so that the next row starts on its own.
    files.write(fd, "\r\n", 2);
    why = "only " + std::to_string(written) + " of " + std::to_string(bytes.size()) + " bytes written";
  }
  if (const int closed = files.close(fd); closed < 0 && why.empty()) why = rowFileError(closed);
  return why;
}

}  // namespace lk
