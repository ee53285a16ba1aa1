// The data files of a class folder as the tests write them: tests given as lines of UTF-8 text,
// stored in the trainer's own record bytes.
//
// Header-only; needs the collection's and the platform's libraries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "collection/Records.h"
#include "platform/Text.h"

namespace lk::test {

inline Text mz(std::string_view utf8) { return fromUtf8(utf8).text; }

// TEST.TXT of these tests in file order, numbered from `firstNumber`: a start marker, the lines, an
// end marker each.
inline std::string collectionOf(const std::vector<std::vector<std::string>>& tests, long long firstNumber = 1) {
  std::string bytes;
  long long n = firstNumber;
  for (const std::vector<std::string>& lines : tests) {
    bytes += recordBytes(n, "@");
    for (const std::string& line : lines) bytes += recordBytes(n, mz(line));
    bytes += recordBytes(n, "*");
    ++n;
  }
  return bytes;
}

}  // namespace lk::test
