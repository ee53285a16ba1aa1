// The character set the screens are sent in: UTF-8, whatever the locale says of the messages.
#pragma once

#include <optional>
#include <string>

namespace lk {

// The screen needs the box-drawing and Polish glyphs, sent in UTF-8. The C and POSIX locales (or
// one this system does not have) say nothing of the terminal: UTF-8 is used. A locale of an 8-bit
// character set means a terminal that would read some UTF-8 bytes as control codes (0x9B as CSI):
// then the locale is set to C and the reason the program cannot start there is returned.
std::optional<std::string> useUtf8Locale();

}  // namespace lk
