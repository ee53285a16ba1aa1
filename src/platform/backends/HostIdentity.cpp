#include "platform/backends/HostIdentity.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace lk {

WallTime hostWallTime() {
  const std::time_t now = std::time(nullptr);
  ::tzset();
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) return {static_cast<std::int64_t>(now), 0};
  return {static_cast<std::int64_t>(now), static_cast<int>(local.tm_gmtoff)};
}

std::string loginName() {
  for (const char* var : {"LOGNAME", "USER"})
    if (const char* v = std::getenv(var); v != nullptr && v[0] != '\0') return v;
  char buf[256];
  if (::getlogin_r(buf, sizeof buf) == 0 && buf[0] != '\0') return buf;
  std::vector<char> scratch(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, scratch.data(), scratch.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr && found->pw_name[0] != '\0')
    return found->pw_name;
  return std::to_string(::getuid());
}

}  // namespace lk
