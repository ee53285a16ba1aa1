#include "frame/Program.h"

#include "frame/MainMenu.h"
#include "furniture/Restart.h"
#include "furniture/Unreachable.h"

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
  // What the loop runs next. No screen returns: each one ends by throwing (a clean restart, a failure
  // for the handler, the end of the program), and the catch clauses below choose the next one.
  enum class Next { StartUp, MainMenu, ErrorHandler };
  Next next = go.startUp ? Next::StartUp : Next::MainMenu;
  for (;;) {
    try {
      switch (next) {
        case Next::StartUp: go.startUp(pc); unreachable();
        case Next::MainMenu:
          resetProgramState(pc);
          // The screens that set key traps have all been unwound; their handlers went with them.
          pc.keyboard.dropTraps();
          pc.setErrorHandler(go.fileErrorHandler);
          drawMainScreen(pc.screen);
          runMainMenu(pc, go);
          unreachable();
        case Next::ErrorHandler: pc.errorHandler()(pc); unreachable();
      }
      unreachable();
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
