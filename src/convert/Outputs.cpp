#include "convert/Outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "collection/SaveTransaction.h"
#include "convert/Failure.h"
#include "locale/Messages.h"
#include "platform/DosError.h"
#include "platform/backends/PosixFileSystem.h"

namespace lk::convert {

namespace {

[[noreturn]] void failSystem(const std::string& path, std::string_view doing, int error) {
  const char* pattern = doing == "open"    ? tr("{1}: cannot open: {2}")
                        : doing == "write" ? tr("{1}: cannot write: {2}")
                                           : tr("{1}: cannot read: {2}");
  throw Failure(fill(pattern, {path, std::strerror(error)}));
}

// What a name is, for comparing: the file itself (device and inode) when it exists, else the path it
// would have, made absolute and plain.
std::string identityOf(const std::string& path) {
  if (path == "-") return "-";
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return "#" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  return p.string();
}

bool isFileOutput(const std::string& path) {
  if (path == "-") return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

void writeDirectly(const Output& out, std::ostream& standardOutput) {
  if (out.path == "-") {
    standardOutput << out.bytes;
    if (!standardOutput) throw Failure(tr("-: cannot write to standard output"));
    return;
  }
  const int fd = ::open(out.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) failSystem(out.path, "open", errno);
  const char* p = out.bytes.data();
  std::size_t left = out.bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      ::close(fd);
      failSystem(out.path, "write", error);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) failSystem(out.path, "write", errno);
}

}  // namespace

std::string readWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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

void requireDistinct(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
  std::vector<std::pair<std::string, std::string>> seen;  // identity, name
  seen.reserve(inputs.size());
  for (const std::string& in : inputs) seen.push_back({identityOf(in), in});
  for (const std::string& out : outputs) {
    const std::string id = identityOf(out);
    for (const auto& [other, name] : seen)
      if (other == id)
        throw Failure(
            fill(tr("{1} and {2} are the same file: the inputs and outputs of a command must be different files"),
                 {out, name}));
    seen.push_back({id, out});
  }
}

std::vector<std::string> writeOutputs(const std::vector<Output>& outputs, std::ostream& standardOutput) {
  PosixFileSystem fs;
  std::vector<const Output*> files;
  for (const Output& out : outputs) {
    if (isFileOutput(out.path)) {
      files.push_back(&out);
    } else {
      struct stat st {};
      if (out.path != "-" && ::stat(out.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        failSystem(out.path, "write", EISDIR);
    }
  }
  std::vector<std::string> backups;
  if (!files.empty()) {
    const std::string first = realPathOf(fs, files.front()->path);
    std::vector<std::string> others;
    for (std::size_t i = 1; i < files.size(); ++i) others.push_back(realPathOf(fs, files[i]->path));
    try {
      SaveTransaction save(fs, {folderOf(first), first, others});
      save.keepBackups();
      for (const Output* out : files) {
        const std::string real = realPathOf(fs, out->path);
        struct stat st {};
        if (::stat(real.c_str(), &st) == 0) backups.push_back(out->path + ".BAK");
        save.replace(real, out->bytes);
      }
      save.commit();
    } catch (const DosError& e) {
      std::string names;
      for (const Output* out : files) names += (names.empty() ? "" : ", ") + out->path;
      throw Failure(fill(tr("{1}: cannot write: {2}; no output was changed"), {names, describeDosError(e.number)}));
    }
  }
  for (const Output& out : outputs)
    if (!isFileOutput(out.path)) writeDirectly(out, standardOutput);
  return backups;
}

}  // namespace lk::convert
