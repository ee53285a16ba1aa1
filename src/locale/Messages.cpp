#include "locale/Messages.h"

#include <libintl.h>
#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <system_error>

#if !defined(LK_LOCALE_FROM_BIN) || !defined(LK_INSTALL_LOCALE)
#error "LK_LOCALE_FROM_BIN and LK_INSTALL_LOCALE are defined by the build (the install layout)"
#endif

namespace lk {

namespace {

constexpr const char* kDomain = "leksotron";

}  // namespace

const char* tr(const char* english) { return dgettext(kDomain, english); }

const char* trn(const char* one, const char* many, unsigned long n) { return dngettext(kDomain, one, many, n); }

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '{' && i + 2 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9' && pattern[i + 2] == '}') {
      const auto n = static_cast<std::size_t>(pattern[i + 1] - '1');
      if (n < args.size()) {
        out += *(args.begin() + n);
        i += 2;
        continue;
      }
    }
    out += c;
  }
  return out;
}

void useMessagesOfTheEnvironment(const std::filesystem::path& program) {
  // gettext makes a path of every name in LANGUAGE: one with a slash would load a catalogue from
  // anywhere (its texts then reaching the terminal), so such a LANGUAGE is dropped. The locale
  // names themselves are checked by setlocale.
  if (const char* language = std::getenv("LANGUAGE"); language != nullptr && std::strchr(language, '/') != nullptr)
    ::unsetenv("LANGUAGE");
  std::setlocale(LC_MESSAGES, "");
  // The translation is converted to the character set of the locale's LC_CTYPE.
  std::setlocale(LC_CTYPE, "");
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path chosen = LK_INSTALL_LOCALE;
  if (!program.empty()) {
    const fs::path bin = program.parent_path();
    for (const fs::path& candidate : {bin / "share/locale", (bin / LK_LOCALE_FROM_BIN).lexically_normal()})
      if (fs::is_directory(candidate / "pl/LC_MESSAGES", ec)) {
        chosen = candidate;
        break;
      }
  }
  bindtextdomain(kDomain, chosen.c_str());
}

}  // namespace lk
