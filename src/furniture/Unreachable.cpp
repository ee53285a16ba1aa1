#include "furniture/Unreachable.h"

#include <cstdio>
#include <cstdlib>

namespace lk {

void unreachable(const char* file, int line) {
  // The terminal may still be in the trainer's hands: the message goes to standard error, which the
  // shell shows once the program is gone.
  std::fprintf(stderr, "leksotron: a call that never returns came back (%s:%d)\n", file, line);
  std::abort();
}

}  // namespace lk
