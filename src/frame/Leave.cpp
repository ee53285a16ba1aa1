#include "frame/Leave.h"

#include "furniture/Furniture.h"

namespace lk {

void leaveProgram(Pc& pc) {
  setColours(pc, colour::kDosScreen);
  pc.screen.clearScreen();
  pc.runShell("CD\\");
  pc.endProgram();
}

}  // namespace lk
