#include "platform/Text.h"
#include "report/Report.h"

namespace lk::report {

namespace {

// What a terminal or a reader would act on rather than show: C0 and DEL, C1, and the marks that
// turn the direction of the text around it (LRM, RLM, LRE..RLO, LRI..PDI).
bool acts(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

void hex(std::string& out, const char* prefix, std::uint32_t v, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += prefix;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(v >> shift) & 0xF];
}

}  // namespace

std::string visible(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = cp::decodeUtf8(text, i);
    if (c == U'\uFFFD' && text.substr(start, i - start) != "\xEF\xBF\xBD") {
      hex(out, "\\x", byteAt(text, start), 2);  // a byte that is no UTF-8
    } else if (c == U'\\') {
      out += "\\\\";
    } else if (acts(c)) {
      if (c < 0x100)
        hex(out, "\\x", static_cast<std::uint32_t>(c), 2);
      else
        hex(out, "\\u", static_cast<std::uint32_t>(c), 4);
    } else {
      out.append(text, start, i - start);
    }
  }
  return out;
}

}  // namespace lk::report
