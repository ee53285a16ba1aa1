#include "frame/Program.h"

#include "frame/MainMenu.h"
#include "frame/Restart.h"

namespace lk {

EndProgram fatalReport(Pc& pc, int number, int place) {
  Text report = "Error" + numberText(number) + " at pgm-ctr:" + std::to_string(place);
  pc.screen.writeLine("");
  pc.screen.writeText(report);
  pc.disk.closeAll();
  // A crash of the program is no success: the shell that started it is told so.
  return EndProgram{1, toUtf8(report)};
}

EndProgram runProgram(Pc& pc, const Destinations& go) {
  enum class Next { StartUp, MainMenu, ErrorHandler };
  Next next = go.startUp ? Next::StartUp : Next::MainMenu;
  for (;;) {
    try {
      switch (next) {
        case Next::StartUp:
          go.startUp(pc);
          break;
        case Next::MainMenu:
          resetProgramState(pc);
          // The screens that set key traps have all been unwound; their handlers went with them.
          pc.keyboard.dropTraps();
          pc.setErrorHandler(go.fileErrorHandler);
          drawMainScreen(pc);
          runMainMenu(pc, go);
        case Next::ErrorHandler:
          pc.errorHandler()(pc);
          break;
      }
      next = Next::MainMenu;  // a screen that came back ends like every other: in the main menu
    } catch (const Restart&) {
      next = Next::MainMenu;
    } catch (const DosError& e) {
      if (pc.handlerRunning() || !pc.errorHandler()) return fatalReport(pc, e.number, e.place);
      pc.setLastError(e.number);
      pc.setHandlerRunning(true);
      next = Next::ErrorHandler;
    } catch (const EndProgram& end) {
      return end;
    }
  }
}

}  // namespace lk
