#include "convert/Failure.h"

namespace lk::convert {

std::string placed(std::string_view name, std::size_t line, std::size_t column, std::string_view what) {
  std::string s(name);
  if (line > 0) {
    s += ':' + std::to_string(line);
    if (column > 0) s += ':' + std::to_string(column);
  }
  s += ": ";
  s += what;
  return s;
}

void fail(std::string_view name, std::size_t line, std::size_t column, std::string_view what) {
  throw Failure(placed(name, line, column, what));
}

}  // namespace lk::convert
