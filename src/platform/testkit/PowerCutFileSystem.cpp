#include "platform/testkit/PowerCutFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace lk {

namespace {

std::string readAll(int fd) {
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  return bytes;
}

}  // namespace

PowerCutFileSystem::PowerCutFileSystem(std::string directory) : PosixFileSystem(directory), dir_(std::move(directory)) {
  durable_names_ = names();
  for (const auto& [name, inode] : durable_names_) durable_bytes_[inode] = contentOfName(name);
}

std::map<std::string, std::uint64_t> PowerCutFileSystem::names() {
  std::map<std::string, std::uint64_t> out;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
      out[entry.path().filename().string()] = st.st_ino;
  }
  return out;
}

std::string PowerCutFileSystem::contentOfName(const std::string& name) {
  const int fd = ::open((std::filesystem::path(dir_) / name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string bytes = readAll(fd);
  ::close(fd);
  return bytes;
}

std::string PowerCutFileSystem::contentOfDescriptor(int fd) {
  // A descriptor open for writing only cannot be read; the same file opened again can.
  const int again = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
  if (again < 0) return {};
  std::string bytes = readAll(again);
  ::close(again);
  return bytes;
}

int PowerCutFileSystem::fsync(int fd) {
  const int r = PosixFileSystem::fsync(fd);
  struct stat st {};
  if (r == 0 && ::fstat(fd, &st) == 0) durable_bytes_[st.st_ino] = contentOfDescriptor(fd);
  return r;
}

int PowerCutFileSystem::syncDirectory(const std::string& folder) {
  const int r = PosixFileSystem::syncDirectory(folder);
  if (r == 0 && folder.empty()) durable_names_ = names();
  return r;
}

void PowerCutFileSystem::cut() {
  for (const auto& [name, inode] : names()) std::filesystem::remove(std::filesystem::path(dir_) / name);
  for (const auto& [name, inode] : durable_names_) {
    // A file whose bytes never reached the disk comes back empty.
    auto bytes = durable_bytes_.find(inode);
    std::ofstream(std::filesystem::path(dir_) / name, std::ios::binary)
        << (bytes == durable_bytes_.end() ? std::string() : bytes->second);
  }
}

}  // namespace lk
