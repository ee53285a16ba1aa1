// The whole trainer: every screen wired into the top-level loop.
#pragma once

#include "frame/Program.h"
#include "platform/Pc.h"

namespace lk {

const Destinations& leksotronScreens();

// Runs the trainer on a Pc until it ends.
EndProgram runLeksotron(Pc& pc);

}  // namespace lk
