// Where the dynamic loader finds a shared library for a program of this machine, by its SONAME, the
// links resolved: the file a test lays something over to hide the library. Empty when it finds none.
#pragma once

#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace lk::e2e {

inline std::string libraryFile(const char* soname) {
  void* handle = ::dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) return {};
  link_map* map = nullptr;
  std::string file;
  if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr) {
    std::error_code ec;
    file = std::filesystem::canonical(map->l_name, ec).string();
  }
  return file;
}

}  // namespace lk::e2e
