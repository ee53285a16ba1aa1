#include "platform/FileSystem.h"

namespace lk {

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
