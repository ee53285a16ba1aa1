// Parameterised tests named after their cases. A case struct carries a `name`; `caseName` makes it
// the test's name, and with `using testcases::PrintTo;` in the test's namespace a failure prints it
// too instead of the struct's bytes. Keys as parameters get their names the same way.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "platform/Key.h"

namespace lk {

namespace testcases {

template <class Case>
requires requires(const Case& c) { std::string_view(c.name); }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

}  // namespace testcases

inline constexpr auto caseName = [](const auto& info) { return std::string(info.param.name); };

// A key as a test name: "F1", "Enter", "Letter_a", "Code167".
inline std::string keyName(Key k) {
  if (k == keys::Unshowable) return "Unshowable";
  if (k.isExtended()) {
    switch (k.code) {
      case 59: return "F1";
      case 60: return "F2";
      case 61: return "F3";
      case 71: return "Home";
      case 72: return "Up";
      case 73: return "PgUp";
      case 75: return "Left";
      case 77: return "Right";
      case 79: return "End";
      case 80: return "Down";
      case 81: return "PgDn";
      default: return "Scan" + std::to_string(k.code);
    }
  }
  switch (k.code) {
    case 8: return "Backspace";
    case 13: return "Enter";
    case 27: return "Esc";
    case 32: return "Space";
    case '?': return "QuestionMark";
    default: break;
  }
  const bool letterOrDigit =
      (k.code >= '0' && k.code <= '9') || (k.code >= 'A' && k.code <= 'Z') || (k.code >= 'a' && k.code <= 'z');
  if (letterOrDigit) return std::string("Char_") + static_cast<char>(k.code);
  return "Code" + std::to_string(k.code);
}

inline void PrintTo(const Key& k, std::ostream* os) { *os << keyName(k); }

inline constexpr auto keyCaseName = [](const ::testing::TestParamInfo<Key>& info) { return keyName(info.param); };

}  // namespace lk
