#include "frame/Furniture.h"
#include "frame/MainMenu.h"
#include "frame/Restart.h"
#include "frame/Screens.h"
#include "collection/Collection.h"
#include "maintenance/Maintenance.h"

namespace lk {

namespace {

// A test number is a 16-bit whole number; no test can carry one outside this range.
constexpr long long kLowestNumber = -32768;
constexpr long long kHighestNumber = 32767;

[[noreturn]] void leave(Pc& pc) {
  pc.screen.setCursor(1, 1);
  pc.screen.showCursor(false);
  setColours(pc, Colours{0, 0});
  enterMainMenu(pc);
}

// The single-line box of rows 5..7, columns 20..60, in the current colours.
void drawDeletionBox(Pc& pc) { drawLineBox(pc, 5, 20, 39); }

void drawDeletionScreen(Pc& pc) {
  Screen& s = pc.screen;
  s.setCursor(2, 4);
  s.showCursor(false);
  setColours(pc, colour::kFrame);
  s.writeLine(" Wybór testu              Zasady pisowni                         F1 - help"_mz);
  s.setCursor(2, 50);
  setColours(pc, colour::kBlinkingLabel);
  s.writeLine(" Usuwanie testu  ");

  setColours(pc, colour::kFrame);
  s.setCursor(3, 1);
  s.writeText(chr(200));
  s.setCursor(3, 2);
  s.writeText(repeatChar(78, 205));
  s.setCursor(3, 76);
  setColours(pc, colour::kItem);
  s.writeText(kAuthorMark);

  // The update menu's list goes.
  setColours(pc, colour::kWorkArea);
  for (int r = 4; r <= 6; ++r) {
    s.setCursor(r, 50);
    s.writeText(repeatChar(20, 0));
  }

  s.setCursor(23, 2);
  setColours(pc, colour::kFrame);
  s.writeText(statusLine(false, false));

  setColours(pc, colour::kFrame);
  drawDeletionBox(pc);
  s.setCursor(6, 22);
  s.showCursor(true);
  s.setCursorShape(4, 5);
  setColours(pc, colour::kItem);
  s.writeText("Podaj numer testu do usunięcia: "_mz);
  setColours(pc, colour::kHighlight);
  s.writeLine("     ");
}

[[noreturn]] void noSuchTest(Pc& pc) {
  errorBeep(pc);
  drawMessageBox(pc, 12, 25);
  pc.screen.setCursor(14, 27);
  pc.screen.writeText("Nie ma testu o tym numerze !");
  pc.delay(2);
  leave(pc);
}

// Asks until the answer is yes (returns) or no (leaves the screen).
void confirm(Pc& pc) {
  Screen& s = pc.screen;
  for (;;) {
    drawMessageBox(pc, 12, 25);
    s.setCursor(14, 29);
    setColours(pc, colour::kMessage);
    s.writeText("Czy napewno usunąć  "_mz);
    setColours(pc, Colours{16, 7});
    s.writeLine(" N ");

    const Key k = pc.waitKey();
    if (k == Key::ch('N') || k == Key::ch('n') || k == keys::Esc || k == keys::Enter) {
      s.setCursor(14, 49);
      setColours(pc, colour::kHighlight);
      s.writeLine(" N ");
      errorBeep(pc);
      pc.delay(1);
      leave(pc);
    }
    if (k == Key::ch('T') || k == Key::ch('t')) {
      // From here on the files are changed; no help page may cut in.
      pc.keyboard.keyTrapOff(1);
      errorBeep(pc);
      s.setCursor(14, 49);
      setColours(pc, colour::kHighlight);
      s.writeLine(" T ");
      pc.delay(1);
      return;
    }
    errorBeep(pc);
  }
}

}  // namespace

void deleteTest(Pc& pc) {
  Screen& s = pc.screen;
  pc.disk.closeAll();
  pc.setErrorHandler(fileErrorHandler);
  // "F1 - help" stands on this screen's bar: until the deletion is confirmed, F1 shows the help page
  // of "Usuwanie".
  pc.keyboard.setKeyTrap(1, [&pc] { showUpdateHelp(pc, 2); });
  pc.keyboard.keyTrapOn(1);
  selectClick(pc);
  drawDeletionScreen(pc);

  s.setCursor(6, 55);
  setColours(pc, colour::kHighlight);
  const long long deleted = pc.inputNumber();
  const long long count = readCount(pc.disk);
  pc.disk.closeAll();

  if (deleted == 0) leave(pc);
  // A number too large for a test number is no test either, whatever its sign.
  if (deleted < kLowestNumber || deleted > kHighestNumber || count < deleted) noSuchTest(pc);

  confirm(pc);

  drawMessageBox(pc, 12, 25);
  setColours(pc, colour::kMessage);
  drawDeletionBox(pc);
  s.setCursor(6, 32);
  s.writeLine("Usuwam test nr.:" + numberText(deleted));
  s.setCursor(14, 34);
  setColours(pc, colour::kMessageEmphasis);
  s.writeLine("Proszę czekać..."_mz);
  pc.present();  // the notice stands while the files are written

  pc.disk.closeAll();
  pc.setErrorHandler(fileErrorHandler);
  removeTest(pc.disk, deleted);

  setColours(pc, colour::kMessage);
  drawDeletionBox(pc);
  errorBeep(pc);
  s.setCursor(6, 37);
  s.writeLine("USUNIĘTE !"_mz);
  drawMessageBox(pc, 12, 25);
  s.setCursor(14, 39);
  setColours(pc, colour::kMessage);
  s.writeLine("O.K.");
  pc.delay(1);
  leave(pc);
}

}  // namespace lk
