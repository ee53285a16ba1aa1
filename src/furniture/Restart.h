// The clean restart: every screen ends by re-entering the main menu, which unwinds to the program's
// top-level loop, so no screen ever returns to the one that started it and nothing accumulates.
#pragma once

#include "platform/Pc.h"

namespace lk {

// Closes all files, silences the speaker, re-arms a held key trap and ends a running error handler.
// The screen, the colours, the cursor and the choice of error handler stay as they are.
void resetProgramState(Pc& pc);

// Never returns: the main menu is drawn anew by the top-level loop.
[[noreturn]] void enterMainMenu(Pc& pc);

}  // namespace lk
