// Marks the place after a call that never returns. Screens end by a clean restart or the end of the
// program, both of which unwind the stack, so code after such a call never runs; this says so where
// a reader would otherwise expect control to go on, and stops the program loudly if a fault ever
// brings it there.
#pragma once

#include <source_location>

namespace lk {

[[noreturn]] void unreachable(std::source_location where = std::source_location::current());

}  // namespace lk
