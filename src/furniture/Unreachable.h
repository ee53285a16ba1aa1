// Marks the place after a call that never returns. Screens end by a clean restart or the end of the
// program, both of which unwind the stack, so code after such a call never runs; this says so where
// a reader would otherwise expect control to go on, and stops the program loudly if a fault ever
// brings it there.
#pragma once

namespace lk {

// The place is filled in by the compiler where the call stands (std::source_location is not there
// yet with every compiler the project is built with).
[[noreturn]] void unreachable(const char* file = __builtin_FILE(), int line = __builtin_LINE());

}  // namespace lk
