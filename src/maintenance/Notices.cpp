// The notices that stand while the editor or the deletion writes the collection, and after it.
#include "maintenance/Maintenance.h"

namespace lk {

void showPleaseWait(Pc& pc) {
  pc.screen.setCursor(14, 34);
  setColours(pc, colour::kMessageEmphasis);
  pc.screen.writeLine("Proszę czekać..."_mz);
  pc.present();  // the notice stands while the files are written
}

void showDone(Pc& pc) {
  errorBeep(pc);
  drawMessageBox(pc.screen, 12, 25);
  pc.screen.setCursor(14, 39);
  setColours(pc, colour::kMessage);
  pc.screen.writeLine("O.K.");
  pc.delay(1);
}

}  // namespace lk
