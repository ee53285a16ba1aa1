#include "UnsafeOutput.h"

#include <cstdint>
#include <cstdio>

namespace lk::reliability {
namespace {

std::string at(std::size_t i, const char* what) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s at byte %zu", what, i);
  return buf;
}

}  // namespace

std::optional<std::string> unsafeOutput(std::string_view raw) {
  std::size_t i = 0;
  const std::size_t n = raw.size();
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(raw[k]); };
  while (i < n) {
    const unsigned char b = byte(i);
    if (b == 0x1b) {
      if (i + 1 >= n) return at(i, "a lone ESC at the end");
      const unsigned char k = byte(i + 1);
      if (k == '[') {  // CSI: parameters, intermediates, one final byte
        std::size_t j = i + 2;
        while (j < n && byte(j) >= 0x30 && byte(j) <= 0x3f) ++j;
        while (j < n && byte(j) >= 0x20 && byte(j) <= 0x2f) ++j;
        if (j >= n || byte(j) < 0x40 || byte(j) > 0x7e) return at(i, "a broken control sequence");
        i = j + 1;
        continue;
      }
      if (k == ']' || k == 'P' || k == '_' || k == '^' || k == 'X') return at(i, "a string command (OSC, DCS, ...)");
      if (k == '(' || k == ')' || k == '*' || k == '+') {  // a character set for G0..G3
        if (i + 2 >= n) return at(i, "a cut character set choice");
        i += 3;
        continue;
      }
      if (k >= 0x30 && k <= 0x7e) {  // ESC 7, ESC 8, ESC =, ESC >, ESC M, ...
        i += 2;
        continue;
      }
      return at(i, "an ESC followed by a control byte");
    }
    if (b < 0x20 || b == 0x7f) {
      if (b == '\r' || b == '\n' || b == '\b' || b == '\t' || b == 0x0e || b == 0x0f) {
        ++i;
        continue;
      }
      char what[48];
      std::snprintf(what, sizeof what, "control byte %d", b);
      return at(i, what);
    }
    if (b < 0x80) {
      ++i;
      continue;
    }
    // UTF-8: a lead byte and its continuation bytes, never a C1 control.
    const int extra = b >= 0xf5 ? -1 : b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : b >= 0xc2 ? 1 : -1;
    if (extra < 0) return at(i, "a byte that is not UTF-8");
    if (i + static_cast<std::size_t>(extra) >= n) return at(i, "a cut UTF-8 sequence");
    std::uint32_t c = b & (0x3f >> extra);
    for (int e = 1; e <= extra; ++e) {
      const unsigned char cb = byte(i + static_cast<std::size_t>(e));
      if ((cb & 0xc0) != 0x80) return at(i, "a byte that is not UTF-8");
      c = (c << 6) | (cb & 0x3f);
    }
    if (c >= 0x80 && c <= 0x9f) return at(i, "a C1 control character");
    i += static_cast<std::size_t>(extra) + 1;
  }
  return std::nullopt;
}

}  // namespace lk::reliability
