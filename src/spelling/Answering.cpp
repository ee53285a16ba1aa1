// The test text with its gaps, and the answering: one gap after the other, F1 for a hint, F2 for the
// whole solution.
#include "collection/Records.h"
#include "collection/TestReader.h"
#include "furniture/Requests.h"
#include "furniture/Restart.h"
#include "furniture/Unreachable.h"
#include "spelling/TestScreen.h"

namespace lk {

namespace {

constexpr int kTestFile = 9;

std::string_view kindLabel(char kindCode) {
  switch (kindCode) {
    case kind::kUO: return " Pisownia wyrazów z u/ó "_mz;
    case kind::kChH: return " Pisownia wyrazów z ch/h "_mz;
    case kind::kRzZ: return " Pisownia wyrazów z rz/ż "_mz;
    default: return "";
  }
}

// Writing at a gap's cell: one character, then the cursor goes to the next row.
void writeAt(Pc& pc, const Gap& g, std::uint8_t code) {
  pc.screen.setCursor(g.row, g.column);
  pc.screen.writeLine(chr(code));
}

// The end of a test that cannot be taken: three lines in a red box for five seconds, then the menu.
[[noreturn]] void failTest(Pc& pc, int col1, std::string_view line1, int col2, std::string_view line2, int col3,
                           std::string_view line3) {
  Screen& s = pc.screen;
  errorBeep(pc);
  drawMessageBox(s, 10, 25);
  s.setCursor(11, col1);
  s.showCursor(false);
  s.writeLine(line1);
  s.setCursor(12, col2);
  s.writeLine(line2);
  s.setCursor(13, col3);
  s.writeLine(line3);
  setColours(s, colour::kFrame);
  s.setCursor(25, 4);
  s.writeText(testStatusLine());
  for (int i = 0; i < 3; ++i) pc.beep();
  pc.delay(5);
  enterMainMenu(pc);
}

[[noreturn]] void failTooManyGaps(Pc& pc) {
  failTest(pc, 27, "Zbyt dużo niewiadomych liter"_mz, 33, "dla tej pisowni.", 27, "Zmień rodzaj lub numer testu"_mz);
}

[[noreturn]] void failNoGaps(Pc& pc) {
  failTest(pc, 29, "To nie jest test dla tej", 29, "        pisowni", 27, "Zmień numer lub rodzaj testu"_mz);
}

// The keys a gap takes: ESC, and the letters A..Z, a..z and the codes from 129 on (the Polish letters).
bool takesKey(Key k) {
  if (!k.isChar()) return false;
  const int c = k.code;
  return c == 27 || (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || c >= 129;
}

void putCursorOnGap(Pc& pc, const Gap& g) {
  pc.screen.setCursor(g.row, g.column);
  pc.screen.showCursor(true);
  pc.screen.setCursorShape(2, 5);
}

}  // namespace

Key layOutTest(Pc& pc, TestState& t) {
  Screen& s = pc.screen;
  t.gaps.clear();
  drawWindowFrame(s, 2, 19, " Test nr.: ");
  setColours(s, colour::kHotLetter);
  s.setCursor(2, t.kind == kind::kUO ? 52 : 51);
  s.writeLine(kindLabel(t.kind));
  s.setCursor(2, 15);
  s.writeLine(numberText(t.entered));
  setColours(s, colour::kItem);
  s.setCursor(25, 4);
  s.writeText(testStatusLine());

  // Each text line is read as the record it is, so the end marker is the record whose text is "*",
  // whatever the number's width and whatever a text line starts with.
  Record record = readRecord(pc.disk, kTestFile);
  pc.keyboard.setKeyTrap(2, [&pc, &t] {
    t.journal.end(journal::Outcome::Solution);
    showSolution(pc, t);
  });
  for (int line = 0; !isEndMarker(record.text); ++line) {
    // The frame holds 18 lines; a longer text is shown and taken up to there.
    if (line == static_cast<int>(limits::kMaxLines)) break;
    Text text = record.text;
    std::erase(text, '"');
    GapLine g = buildGapLine(t.letters, text, kFirstTextRow + line);
    t.journal.addLine(line, t.letters, text);
    if (g.display.size() > limits::kDisplayWidth || t.gaps.size() + g.gaps.size() > limits::kMaxGaps) {
      failTooManyGaps(pc);
      unreachable();
    }
    t.gaps.insert(t.gaps.end(), g.gaps.begin(), g.gaps.end());
    s.setCursor(kFirstTextRow + line, kTextColumn);
    s.showCursor(false);
    setColours(s, colour::kItem);
    s.writeLine(g.display);
    // A test cut short by the end of the file is shown up to its last line.
    if (pc.disk.atEnd(kTestFile)) break;
    record = readRecord(pc.disk, kTestFile);
  }

  return waitToAnswer(pc, true);
}

Key waitToAnswer(Pc& pc, bool spaceToo) {
  // A paste gets one beep, so that an ENTER, SPACE or ESC behind it acts at once.
  KeyBurst burst(pc);
  for (;;) {
    burst.reject();
    const Key k = burst.take();
    if (k == keys::Esc) {
      enterMainMenu(pc);
      unreachable();
    }
    if (k == keys::Enter || (spaceToo && k == keys::Space)) return k;
  }
}

void leaveOnEsc(Pc& pc) {
  KeyBurst burst(pc);  // a paste: one beep, and the ESC behind it at once
  for (;;) {
    if (burst.take() == keys::Esc) {
      enterMainMenu(pc);
      unreachable();
    }
    burst.reject();
  }
}

void answerGaps(Pc& pc, TestState& t) {
  Screen& s = pc.screen;
  pc.keyboard.keyTrapOn(2);
  setColours(s, colour::kHotLetter);
  s.setCursor(22, 61);
  s.writeLine(" F1/F2 - pomoc ");
  setColours(s, colour::kFrame);
  s.setCursor(25, 4);
  s.writeText("    Zmiana testu - SPACE      rozpoczęcie testu ENTER "_mz);
  setColours(s, colour::kItem);
  s.writeText("    ESC - Menu    ");
  t.current = 0;
  if (t.gaps.empty()) {
    failNoGaps(pc);
    unreachable();
  }
  if (!t.review) t.journal.begin(pc, t);

  KeyBurst burst(pc);
  bool pasteBeeped = false;
  for (std::size_t k = 1; k <= t.gaps.size(); ++k) {
    t.current = k;
    const Gap& g = t.gaps[k - 1];
    putCursorOnGap(pc, g);
    Key key;
    do {
      pc.keyboard.setKeyTrap(1, [&pc, &t] { showHint(pc, t); });
      pc.keyboard.questionMarkAsF1();
      pc.keyboard.keyTrapOn(1);
      key = burst.take();
    } while (!takesKey(key));
    if (key == keys::Esc) {
      enterMainMenu(pc);
      unreachable();
    }
    ++t.answered;
    if (key.code == g.answer) {
      setColours(s, colour::kItem);
      writeAt(pc, g, key.code);
      if (t.onAnswered) t.onAnswered(k - 1, true);
      continue;
    }
    // No second try: the wrong letter blinks, then the right one stands in light red.
    ++t.wrong;
    t.journal.wrongAt(k - 1);
    setColours(s, colour::kWrongLetter);
    writeAt(pc, g, key.code);
    s.setCursor(g.row, g.column);
    s.showCursor(false);
    // Letters of a paste were not typed at their gaps: one beep for them all, and no blink to wait
    // for, which would hold up an ESC behind them for two seconds a letter.
    if (!burst.inPaste() || !pasteBeeped) pc.beep();
    pasteBeeped = burst.inPaste();
    if (!burst.inPaste()) pc.delay(2);
    setColours(s, colour::kCorrection);
    writeAt(pc, g, g.answer);
    setColours(s, colour::kItem);
    if (t.onAnswered) t.onAnswered(k - 1, false);
  }
  t.journal.end(journal::Outcome::Finished);
  showResult(pc, t);
}

void showHint(Pc& pc, TestState& t) {
  if (t.current == 0 || t.current > t.gaps.size()) return;
  Screen& s = pc.screen;
  const Gap& g = t.gaps[t.current - 1];
  ++t.hints;
  s.setCursor(2, 35);
  s.showCursor(false);
  setColours(s, colour::kHint);
  s.writeLine(" " + chr(g.answer) + " ");
  setColours(s, colour::kItem);
  pc.delay(1);
  s.setCursor(2, 35);
  s.writeLine(horizontals(box::kDouble, 4));  // the frame line whole again
  putCursorOnGap(pc, g);
}

void showSolution(Pc& pc, const TestState& t) {
  Screen& s = pc.screen;
  setColours(s, colour::kItem);
  s.setCursor(22, 61);
  s.writeLine(horizontals(box::kDouble, 15));  // the help label goes
  pc.keyboard.keyTrapOff(1);
  pc.keyboard.keyTrapOff(2);
  for (const Gap& g : t.gaps) {
    s.setCursor(g.row, g.column);
    s.showCursor(false);
    setColours(s, colour::kItem);
    writeAt(pc, g, g.answer);
  }
  leaveOnEsc(pc);
}

}  // namespace lk
