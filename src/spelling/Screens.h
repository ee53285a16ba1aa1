// The entry point of this layer, reached from the main menu: " Wybór testu ": the kind box, then the test screen.
#pragma once

#include "platform/Pc.h"

namespace lk {

[[noreturn]] void chooseTestKind(Pc& pc);

}  // namespace lk
