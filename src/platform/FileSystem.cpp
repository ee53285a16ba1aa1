#include "platform/FileSystem.h"

#include <unistd.h>

#include <cerrno>

namespace lk {

unsigned FileSystem::userId() { return static_cast<unsigned>(::geteuid()); }

int FileSystem::startWriteBack(int, off_t, off_t) { return 0; }

int FileSystem::flushWhile(int fd, const std::function<void()>& work) {
  work();
  return fsync(fd);
}

int FileSystem::openUnnamed(const std::string&, int) { return -EOPNOTSUPP; }

int FileSystem::nameUnnamed(int, const std::string&) { return -EOPNOTSUPP; }

std::string shownName(std::string_view name) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kDigits[b >> 4];
      out += kDigits[b & 0xF];
    }
  }
  return out;
}

LinkWalk followTrustedLinks(FileSystem& fs, const std::string& name) {
  constexpr int kMaxLinkHops = 40;  // as the kernel's own limit
  LinkWalk walk{name, {}};
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    FileInfo link;
    if (fs.stat(walk.path, link, false) != 0 || link.type != FileType::Link) return walk;
    const std::string folder = folderOf(walk.path);
    FileInfo holder;
    const bool trusted = link.owner == fs.userId() ||
                         (fs.stat(folder.empty() ? "." : folder, holder, true) == 0 && holder.owner == link.owner);
    if (!trusted) {
      walk.refused = walk.path;
      return walk;
    }
    std::string target;
    if (fs.readLink(walk.path, target) != 0) return walk;
    walk.path = inFolder(folder, target);
  }
  return walk;
}

std::string folderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : name.substr(0, slash);
}

std::string baseOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string inFolder(const std::string& folder, const std::string& name) {
  if (folder.empty() || name.starts_with('/')) return name;
  if (folder.ends_with('/')) return folder + name;
  return folder + "/" + name;
}

}  // namespace lk
