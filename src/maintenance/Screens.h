// The entry point of this layer, reached from the main menu: " Aktualizacja ": the update menu, the test editor and the
// test deletion.
#pragma once

#include "platform/Pc.h"

namespace lk {

[[noreturn]] void runUpdateMenu(Pc& pc);

}  // namespace lk
