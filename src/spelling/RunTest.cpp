// The test screen's first stage: the count of tests, the number entry and the search of the test.
#include "collection/Records.h"
#include "frame/Screens.h"
#include "furniture/Restart.h"
#include "furniture/Unreachable.h"
#include "platform/Numbers.h"
#include "spelling/TestScreen.h"

namespace lk {

namespace {

constexpr int kCounterFile = 1;
constexpr int kTestFile = 9;

void drawNumberBox(Screen& s) {
  setColours(s, colour::kItem);
  drawBox(s, 5, 20, 39, 1, box::kSingle);
}

long long askNumber(Pc& pc, const TestState& t) {
  Screen& s = pc.screen;
  drawNumberBox(s);
  s.setCursor(6, 22);
  s.showCursor(true);
  s.setCursorShape(4, 5);
  setColours(s, colour::kHotLetter);
  s.writeText(Text("Testów jest "_mz) + numberText(t.testCount) + " wybierz nr.:");
  setColours(s, colour::kHighlight);
  s.writeLine("     ");
  s.setCursor(6, 52);
  setColours(s, colour::kHighlight);
  const long long n = pc.inputNumber();
  s.setCursor(1, 1);
  s.showCursor(false);
  s.setCursorShape(0, 0);
  return n;
}

void sayNoSuchTest(Pc& pc) {
  Screen& s = pc.screen;
  errorBeep(pc);  // the number's own beep, then the box's
  errorBeep(pc);
  drawMessageBox(s, 12, 25);
  s.setCursor(14, 27);
  s.writeLine("Nie ma testu o tym numerze !");
  pc.delay(2);
  drawWindowFrame(s, 2, 19, "");
}

// Reads records until one carries the wanted number (the start marker of that test) or the data end.
// True when the test's text follows.
bool findTest(Pc& pc, TestState& t) {
  pc.disk.openFile("TEST.TXT", 'I', kTestFile);
  while (t.lastRecord != t.entered && !pc.disk.atEnd(kTestFile))
    t.lastRecord = roundHalfEven(readRecord(pc.disk, kTestFile).number);
  return !pc.disk.atEnd(kTestFile);
}

}  // namespace

std::string_view testStatusLine() {
  return "    Zmiana testu - SPACE      rozpoczęcie testu ENTER     ESC - Menu    "_mz;
}

void runTest(Pc& pc, char kindCode) {
  Screen& s = pc.screen;
  TestState t;
  setColours(s, colour::kWorkArea);
  s.clearScreen();
  t.kind = kindCode;
  t.letters = letterSets(kindCode);
  drawWindowFrame(s, 2, 19, "");
  pc.setErrorHandler(fileErrorHandler);

  pc.disk.openFile("RAPORT", 'I', kCounterFile);
  // Rounded and saturated: whatever the counter file holds can be compared and shown.
  t.testCount = roundHalfEven(pc.disk.readNumber(kCounterFile));

  for (;;) {
    pc.disk.closeAll();
    Key startKey;
    t.entered = askNumber(pc, t);
    if (t.entered > t.testCount) {
      sayNoSuchTest(pc);
      continue;
    }
    if (t.entered == 0) {
      enterMainMenu(pc);
      unreachable();
    }

    if (findTest(pc, t)) startKey = layOutTest(pc, t);
    pc.disk.closeFile(kTestFile);

    if (startKey == keys::Space) {
      drawWindowFrame(s, 2, 19, "");
      t.lastRecord = 0;
      setColours(s, colour::kFrame);
      s.setCursor(25, 4);
      s.writeText(testStatusLine());
      continue;
    }
    if (startKey.empty()) {
      // No text was shown: only ENTER goes on, to the message that this is no test for this spelling.
      waitToAnswer(pc, false);
    }
    answerGaps(pc, t);
    unreachable();
  }
}

}  // namespace lk
