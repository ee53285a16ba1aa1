// The entry point of this layer, reached from the main menu: " Zasady pisowni ": the rules viewer.
#pragma once

#include "platform/Pc.h"

namespace lk {

[[noreturn]] void showRules(Pc& pc);

}  // namespace lk
