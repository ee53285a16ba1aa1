#include "platform/backends/TerminalLocale.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>

namespace lk {
namespace {

bool namesUtf8(std::string_view codeset) {
  std::string plain;
  for (char c : codeset)
    if (c != '-' && c != '_') plain += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return plain == "utf8";
}

// The locale that decides the character set, as the environment names it.
std::string localeName() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* v = std::getenv(var); v != nullptr && v[0] != '\0') return v;
  return "C";
}

// The character set a locale name gives ("pl_PL.ISO-8859-2@euro": ISO-8859-2); empty when none.
std::string codesetInName(const std::string& name) {
  auto dot = name.find('.');
  if (dot == std::string::npos) return {};
  return name.substr(dot + 1, name.find('@', dot) - (dot + 1));
}

}  // namespace

std::optional<std::string> useUtf8Locale() {
  const std::string name = localeName();
  std::string codeset;
  if (std::setlocale(LC_ALL, "") != nullptr) {
    const char* ctype = std::setlocale(LC_CTYPE, nullptr);
    std::string_view effective = ctype != nullptr ? ctype : "C";
    if (effective != "C" && effective != "POSIX") codeset = nl_langinfo(CODESET);
  } else {
    codeset = codesetInName(name);
  }
  if (codeset.empty() || namesUtf8(codeset)) {
    if (!namesUtf8(nl_langinfo(CODESET))) std::setlocale(LC_CTYPE, "C.UTF-8");
    return std::nullopt;
  }
  std::setlocale(LC_ALL, "C");
  return std::string("the locale ") + name + " has the 8-bit character set " + codeset +
         ", but the screens need a UTF-8 terminal: set the terminal to UTF-8 and start "
         "with a UTF-8 locale, such as LANG=pl_PL.UTF-8";
}

}  // namespace lk
