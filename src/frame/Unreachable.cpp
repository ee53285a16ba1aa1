#include "frame/Unreachable.h"

#include <cstdio>
#include <cstdlib>

namespace lk {

void unreachable(std::source_location where) {
  // The terminal may still be in the trainer's hands: the message goes to standard error, which the
  // shell shows once the program is gone.
  std::fprintf(stderr, "leksotron: a call that never returns came back (%s:%u, %s)\n", where.file_name(),
               static_cast<unsigned>(where.line()), where.function_name());
  std::abort();
}

}  // namespace lk
