// The one way the program ends on purpose.
#pragma once

#include "platform/Pc.h"

namespace lk {

// Light grey on black, a cleared screen, the root directory as the current one, and the end.
[[noreturn]] void leaveProgram(Pc& pc);

}  // namespace lk
