#include "FuzzRig.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/DosError.h"
#include "platform/Key.h"

namespace lk::fuzz {

void MemoryFileSystem::put(const std::string& name, std::string bytes) {
  files_[name] = std::make_shared<Node>(Node{std::move(bytes), next_inode_++});
}

const std::string* MemoryFileSystem::get(const std::string& name) const {
  auto it = files_.find(name);
  return it == files_.end() ? nullptr : &it->second->bytes;
}

FileInfo MemoryFileSystem::infoOf(const Node& node) const {
  FileInfo info;
  info.type = FileType::Regular;
  info.size = static_cast<std::int64_t>(node.bytes.size());
  info.mode = 0644;
  info.inode = node.inode;
  return info;
}

int MemoryFileSystem::open(const std::string& name, int flags, int) {
  auto it = files_.find(name);
  if (flags & O_DIRECTORY) return it == files_.end() ? -ENOENT : -ENOTDIR;
  const int access = flags & O_ACCMODE;
  if (it == files_.end()) {
    if (!(flags & O_CREAT)) return -ENOENT;
    it = files_.emplace(name, std::make_shared<Node>(Node{{}, next_inode_++})).first;
  } else if ((flags & O_CREAT) && (flags & O_EXCL)) {
    return -EEXIST;
  }
  if ((flags & O_TRUNC) && access != O_RDONLY) it->second->bytes.clear();
  Open o;
  o.node = it->second;
  o.reading = access == O_RDONLY;
  o.append = (flags & O_APPEND) != 0;
  const int fd = next_fd_++;
  open_[fd] = o;
  return fd;
}

ssize_t MemoryFileSystem::read(int fd, void* buf, std::size_t n) {
  auto it = open_.find(fd);
  if (it == open_.end()) return -EBADF;
  const std::string& data = it->second.node->bytes;
  if (it->second.pos >= data.size()) return 0;
  std::size_t k = std::min(n, data.size() - it->second.pos);
  if (maxRead > 0) k = std::min(k, maxRead);
  std::memcpy(buf, data.data() + it->second.pos, k);
  it->second.pos += k;
  return static_cast<ssize_t>(k);
}

ssize_t MemoryFileSystem::pread(int fd, void* buf, std::size_t n, off_t offset) {
  auto it = open_.find(fd);
  if (it == open_.end() || offset < 0) return -EBADF;
  const std::string& data = it->second.node->bytes;
  const auto at = static_cast<std::size_t>(offset);
  if (at >= data.size()) return 0;
  const std::size_t k = std::min(n, data.size() - at);
  std::memcpy(buf, data.data() + at, k);
  return static_cast<ssize_t>(k);
}

ssize_t MemoryFileSystem::write(int fd, const void* buf, std::size_t n) {
  auto it = open_.find(fd);
  if (it == open_.end() || it->second.reading) return -EBADF;
  std::string& data = it->second.node->bytes;
  if (it->second.append) it->second.pos = data.size();
  if (data.size() < it->second.pos + n) data.resize(it->second.pos + n);
  std::memcpy(data.data() + it->second.pos, buf, n);
  it->second.pos += n;
  return static_cast<ssize_t>(n);
}

int MemoryFileSystem::close(int fd) { return open_.erase(fd) == 1 ? 0 : -EBADF; }

int MemoryFileSystem::fsync(int fd) { return open_.count(fd) ? 0 : -EBADF; }

int MemoryFileSystem::ftruncate(int fd, off_t size) {
  auto it = open_.find(fd);
  if (it == open_.end() || it->second.reading || size < 0) return -EINVAL;
  it->second.node->bytes.resize(static_cast<std::size_t>(size));
  return 0;
}

int MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  auto it = files_.find(from);
  if (it == files_.end()) return -ENOENT;
  std::shared_ptr<Node> node = it->second;
  files_.erase(it);
  files_[to] = std::move(node);
  return 0;
}

int MemoryFileSystem::unlink(const std::string& name) { return files_.erase(name) == 1 ? 0 : -ENOENT; }

int MemoryFileSystem::link(const std::string& existing, const std::string& name) {
  auto it = files_.find(existing);
  if (it == files_.end()) return -ENOENT;
  if (files_.count(name)) return -EEXIST;
  files_[name] = it->second;
  return 0;
}

int MemoryFileSystem::stat(const std::string& name, FileInfo& info, bool) {
  auto it = files_.find(name);
  if (it == files_.end()) return -ENOENT;
  info = infoOf(*it->second);
  return 0;
}

int MemoryFileSystem::fstat(int fd, FileInfo& info) {
  auto it = open_.find(fd);
  if (it == open_.end()) return -EBADF;
  info = infoOf(*it->second.node);
  return 0;
}

std::vector<std::string> MemoryFileSystem::list(int& error) {
  error = 0;
  std::vector<std::string> names;
  for (const auto& [name, node] : files_) names.push_back(name);
  return names;
}

Rig::Rig(const std::vector<Key>& keys)
    : terminal(clock, {keys.begin(), keys.end()}), pc(terminal, clock, nullptr, files, shell) {
  terminal.onWait = [this] {
    LK_FUZZ_CHECK(++waits_ <= kMaxWaits, "the screen waited %d times without ending", waits_);
  };
}

Outcome Rig::run(const std::function<void(Pc&)>& screen) {
  Outcome out;
  try {
    screen(pc);
  } catch (const Restart&) {
    out.kind = Outcome::Kind::Restarted;
  } catch (const EndProgram& end) {
    out.kind = end.exitCode == ScriptedTerminal::kOutOfKeys ? Outcome::Kind::ScriptEnded : Outcome::Kind::Ended;
  } catch (const DosError& e) {
    out.kind = Outcome::Kind::Failed;
    out.error = e.number;
  }
  pc.disk.closeAll();
  return out;
}

bool isFileError(int number) {
  switch (number) {
    case dos::kFileNotFound:
    case dos::kInputPastEnd:
    case dos::kDiskFull:
    case dos::kPermissionDenied:
    case dos::kPathNotFound:
    case dos::kOther: return true;
    default: return false;
  }
}

Key keyFromByte(std::uint8_t b) {
  static constexpr Key kKnown[] = {keys::Enter, keys::Esc,  keys::Space, keys::F1,    keys::F2,
                                   keys::F3,    keys::Up,   keys::Down,  keys::Home,  keys::End,
                                   keys::PgUp,  keys::PgDn, keys::Left,  keys::Right, keys::Backspace};
  if (b < 128) {
    // Letters most of the time: they are what the screens take.
    const char* letters = "uUoOhHcCrRzZsSabeiklmnpwy";
    return Key::ch(letters[b % 25]);
  }
  if (b < 128 + 15 * 4) return kKnown[(b - 128) % 15];
  if (b < 240) return Key::ch(b);  // the Polish letters and the PC's pictures
  return Key::ext(b - 240 + 59);   // F1..F10 and a few scan codes after them
}

std::vector<Key> digitKeys(long long n) {
  std::vector<Key> out;
  for (char c : std::to_string(n)) out.push_back(Key::ch(c));
  return out;
}

}  // namespace lk::fuzz
