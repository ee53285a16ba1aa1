// Figures as the report's writers show them.
#pragma once

#include <optional>
#include <string>

namespace lk::report {

// One decimal, with the given point (',' for Polish text, '.' for tables read by programs).
std::string decimal(double v, char point);
// The same with its sign, + for a rise ("+0,0" never: no change is "0,0").
std::string signedDecimal(double v, char point);
inline std::string optionalDecimal(const std::optional<double>& v, char point) {
  return v ? decimal(*v, point) : std::string();
}

}  // namespace lk::report
