#include "frame/Leave.h"

namespace lk {

void leaveProgram(Pc& pc) {
  pc.screen.setColours(7, 0);
  pc.screen.clearScreen();
  pc.runShell("CD\\");
  pc.endProgram();
}

}  // namespace lk
