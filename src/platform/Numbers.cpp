#include "platform/Numbers.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace lk {

double leadingNumber(std::string_view text) {
  // The common case, a record's number: a few digits and nothing after them, exact in a double.
  if (!text.empty() && text.size() <= 15) {
    double whole = 0;
    bool plain = true;
    for (char c : text) {
      if (c < '0' || c > '9') {
        plain = false;
        break;
      }
      whole = whole * 10 + (c - '0');
    }
    if (plain) return whole;
  }
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string s;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) s += text[i++];
  bool digits = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') s += text[i++], digits = true;
  if (i < text.size() && text[i] == '.') {
    s += text[i++];
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') s += text[i++], digits = true;
  }
  if (!digits) return 0.0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::string exp = "e";
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exp += text[j++];
    bool expDigits = false;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') exp += text[j++], expDigits = true;
    if (expDigits) s += exp;
  }
  double v = std::strtod(s.c_str(), nullptr);
  return v == 0.0 ? 0.0 : v;  // no negative zero
}

long long roundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kMax = 9.2233720368547748e18;  // just below 2^63
  if (value >= kMax) return std::numeric_limits<long long>::max();
  if (value <= -kMax) return std::numeric_limits<long long>::min();
  double r = std::nearbyint(value);  // the default rounding mode rounds halves to even
  return static_cast<long long>(r);
}

}  // namespace lk
