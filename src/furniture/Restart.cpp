#include "furniture/Restart.h"

#include "platform/Control.h"

namespace lk {

void resetProgramState(Pc& pc) {
  pc.disk.closeAll();
  pc.silence();
  pc.keyboard.rearmHeld();
  pc.setHandlerRunning(false);
}

void enterMainMenu(Pc&) { throw Restart{}; }

}  // namespace lk
