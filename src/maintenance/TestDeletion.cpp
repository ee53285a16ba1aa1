#include "collection/Collection.h"
#include "frame/MainMenu.h"
#include "frame/Screens.h"
#include "furniture/Furniture.h"
#include "furniture/Requests.h"
#include "furniture/Restart.h"
#include "furniture/Unreachable.h"
#include "maintenance/Maintenance.h"

namespace lk {

namespace {

// A test number is a 16-bit whole number; no test can carry one outside this range.
constexpr long long kLowestNumber = -32768;
constexpr long long kHighestNumber = 32767;

[[noreturn]] void leave(Pc& pc) {
  pc.screen.setCursor(1, 1);
  pc.screen.showCursor(false);
  setColours(pc, colour::kDark);
  enterMainMenu(pc);
}

// The single-line box of rows 5..7, columns 20..60, in the current colours.
void drawDeletionBox(Screen& s) { drawBox(s, 5, 20, 39, 1, box::kSingle); }

void drawDeletionScreen(Screen& s) {
  s.setCursor(2, 4);
  s.showCursor(false);
  drawDimmedBar(s, BarLook::Deleting);

  redrawTitleFrameBottom(s);

  // The update menu's list goes.
  setColours(s, colour::kWorkArea);
  for (int r = 4; r <= 6; ++r) {
    s.setCursor(r, 50);
    s.writeText(repeatChar(20, 0));
  }

  s.setCursor(23, 2);
  setColours(s, colour::kFrame);
  s.writeText(statusLine(false, false));

  setColours(s, colour::kFrame);
  drawDeletionBox(s);
  s.setCursor(6, 22);
  s.showCursor(true);
  s.setCursorShape(4, 5);
  setColours(s, colour::kItem);
  s.writeText("Podaj numer testu do usunięcia: "_mz);
  setColours(s, colour::kHighlight);
  s.writeLine("     ");
}

[[noreturn]] void noSuchTest(Pc& pc) {
  errorBeep(pc);  // the number's own beep, then the box's
  errorBeep(pc);
  drawMessageBox(pc.screen, 12, 25);
  pc.screen.setCursor(14, 27);
  pc.screen.writeText("Nie ma testu o tym numerze !");
  pc.delay(2);
  leave(pc);
}

// ENTER and ESC mean no, like "N"; any other key, extended keys included, asks again.
constexpr KeyBinding kAnswerKeys[] = {
    {Key::ch('T'), Request::Confirm}, {Key::ch('t'), Request::Confirm}, {Key::ch('N'), Request::Back},
    {Key::ch('n'), Request::Back},    {keys::Esc, Request::Back},       {keys::Enter, Request::Back},
};

// Asks until the answer is yes (returns once " T " stands, for its second to begin) or no (leaves the
// screen).
void confirm(Pc& pc) {
  Screen& s = pc.screen;
  KeyBurst burst(pc);
  for (bool ask = true;;) {
    if (ask) {
      errorBeep(pc);
      drawMessageBox(s, 12, 25);
      s.setCursor(14, 29);
      setColours(s, colour::kMessage);
      s.writeText("Czy napewno usunąć  "_mz);
      setColours(s, colour::kProposedNo);
      s.writeLine(" N ");
    }
    const Key k = burst.take();
    const std::optional<KeyBinding> answer = lookUp(kAnswerKeys, k);
    if (!answer) {
      // A paste asks once: the question stands as it was drawn for the rest of it.
      ask = burst.reject();
      continue;
    }
    if (answer->request == Request::Back) {
      s.setCursor(14, 49);
      setColours(pc, colour::kHighlight);
      s.writeLine(" N ");
      errorBeep(pc);
      pc.delay(1);
      leave(pc);
      unreachable();
    }
    // From here on the files are changed; no help page may cut in.
    pc.keyboard.keyTrapOff(1);
    errorBeep(pc);
    s.setCursor(14, 49);
    setColours(pc, colour::kHighlight);
    s.writeLine(" T ");
    return;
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
  drawDeletionScreen(s);

  s.setCursor(6, 55);
  setColours(pc, colour::kHighlight);
  const long long deleted = pc.inputNumber();
  const long long count = readCount(pc.disk);
  pc.disk.closeAll();

  if (deleted == 0) {
    leave(pc);
    unreachable();
  }
  // A number too large for a test number is no test either, whatever its sign.
  if (deleted < kLowestNumber || deleted > kHighestNumber || count < deleted) {
    noSuchTest(pc);
    unreachable();
  }

  confirm(pc);
  // The answer stands for its second. Meanwhile the new collection is made, without a name and before
  // the save has the lock; the save takes it if the collection is still as it was read, and then has
  // only its log, its flushes and its renames left to do after "Proszę czekać...".
  const Nanos answerShown = pc.delayEnd(1);
  pc.present();
  DeletionDraft draft(pc.disk, deleted);
  pc.waitUntil(answerShown);

  errorBeep(pc);
  drawMessageBox(s, 12, 25);
  setColours(s, colour::kMessage);
  drawDeletionBox(s);
  s.setCursor(6, 32);
  s.writeLine("Usuwam test nr.:" + numberText(deleted));
  showPleaseWait(pc);

  pc.disk.closeAll();
  pc.setErrorHandler(fileErrorHandler);
  // The message stands as soon as the deletion is safe on the disk; what the save then clears away
  // (the old collection's blocks freed, its second names) the user does not wait for.
  removeTest(
      pc.disk, deleted,
      [&] {
        setColours(s, colour::kMessage);
        drawDeletionBox(s);
        errorBeep(pc);
        s.setCursor(6, 37);
        s.writeLine("USUNIĘTE !"_mz);
        pc.present();
      },
      &draft);
  showDone(pc);
  leave(pc);
}

}  // namespace lk
