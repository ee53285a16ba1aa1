// Reading numbers out of text as the PC does: the leading number of a text, rounded halves to even.
#pragma once

#include <string_view>

namespace lk {

// The number at the start of the text: leading blanks skipped, an optional sign, digits, a decimal
// point, an exponent (E or D); reading stops at the first character that cannot continue the number.
// No number at all gives 0.
double leadingNumber(std::string_view text);

// To the nearest whole number, halves to the even neighbour; saturated to the range of long long
// (and NaN to 0), so that an absurd number can be compared but never overflows.
long long roundHalfEven(double value);

}  // namespace lk
