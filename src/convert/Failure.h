// Every refusal of the converter is a Failure whose message names the file, and where it can the line
// and the column (counted in characters from 1), in the form "tests.txt:12:5: ...".
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lk::convert {

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "name:line:column: what"; a zero line or column is left out.
std::string placed(std::string_view name, std::size_t line, std::size_t column, std::string_view what);

[[noreturn]] void fail(std::string_view name, std::size_t line, std::size_t column, std::string_view what);

}  // namespace lk::convert
