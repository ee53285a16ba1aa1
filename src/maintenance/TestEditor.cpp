#include "collection/Collection.h"
#include "frame/Screens.h"
#include "furniture/Furniture.h"
#include "furniture/Restart.h"
#include "furniture/Unreachable.h"
#include "maintenance/Maintenance.h"

namespace lk {

namespace {

constexpr int kLineWidth = static_cast<int>(limits::kLineWidth);
constexpr int kMaxLines = static_cast<int>(limits::kMaxLines);
constexpr int kTopRow = 4;      // line 0 is shown on row 4
constexpr int kLeftColumn = 6;  // column index 0 is shown in column 6
constexpr int kWarnAfter = 64;  // the 65th to 68th character of a line sound the warning
constexpr int kLastLine = kMaxLines - 1;

// Characters a test text may hold: the blank up to ż, except the double quote that ends a text item.
bool accepted(Key k) { return k.isChar() && (k.code == 32 || k.code == 33 || (k.code >= 35 && k.code <= 167)); }
// A typed character that a test cannot hold is refused aloud rather than left out unnoticed: the double
// quote (it would end the record's text), the PC's characters above ż, and whatever the PC has no
// code for.
bool refused(Key k) { return k == keys::Unshowable || (k.isChar() && (k.code == 34 || k.code > 167)); }

bool isYes(Key k) { return k == keys::Enter || k == Key::ch('T') || k == Key::ch('t'); }
bool isNo(Key k) { return k == keys::Esc || k == Key::ch('N') || k == Key::ch('n'); }

// The typewriter: the cursor always stands at the end of the text, so the next cell typed is cell
// 68 x line + column and the text holds exactly that many cells.
class Typewriter {
 public:
  explicit Typewriter(Pc& pc) : pc_(pc) {}

  // Returns false on ESC, which ends the typing.
  bool take(Key k) {
    if (k.isExtended()) return true;
    bool warn = true;
    bool goOn = true;
    if (k == keys::Enter) {
      warn = newLine();
    } else if (k == keys::Backspace) {
      erase();
      warn = false;
    } else if (accepted(k)) {
      type(static_cast<char>(k.code));
    } else if (k == keys::Esc) {
      goOn = false;
    } else if (refused(k)) {
      errorBeep(pc_);
      warn = false;
    }
    if (warn && column_ > kWarnAfter) pc_.tone(1900, 0.4);
    return goOn;
  }

  void placeCursor() {
    pc_.screen.setCursor(line_ + kTopRow, column_ + kLeftColumn);
    pc_.screen.showCursor(true);
    pc_.screen.setCursorShape(4, 5);
  }

  const Text& cells() const { return cells_; }

 private:
  void draw(int line, int column, char code) {
    setColours(pc_, colour::kItem);
    pc_.screen.setCursor(line + kTopRow, column + kLeftColumn);
    pc_.screen.writeLine(chr(static_cast<unsigned char>(code)));
  }

  // The last cell of the full text is drawn again and the cursor stays behind it. A blank that ENTER
  // added shows as a blank cell.
  void stayAtEnd() {
    line_ = kLastLine;
    column_ = kLineWidth - 1;
    const char last = cells_.back();
    draw(line_, column_, last == ' ' ? '\0' : last);
    column_ = kLineWidth;
  }

  // ENTER fills the line up with blanks (already blank on the screen) and starts the next one.
  // Returns whether the line-end warning follows: only when the text is full.
  bool newLine() {
    cells_.resize(static_cast<std::size_t>(kLineWidth * (line_ + 1)), ' ');
    column_ = 0;
    ++line_;
    if (line_ < kMaxLines) return false;
    stayAtEnd();
    return true;
  }

  void erase() {
    if (cells_.empty()) {
      pc_.beep();
      return;
    }
    if (column_ == 0) {
      --line_;
      column_ = kLineWidth - 1;
    } else {
      --column_;
    }
    cells_.pop_back();
    draw(line_, column_, '\0');
  }

  void type(char c) {
    if (column_ == kLineWidth) {
      if (line_ == kLastLine) {
        stayAtEnd();  // the text is full: the character is dropped
        return;
      }
      column_ = 0;
      ++line_;
    }
    cells_ += c;
    draw(line_, column_, c);
    ++column_;
  }

  Pc& pc_;
  Text cells_;
  int line_ = 0;
  int column_ = 0;
};

[[noreturn]] void answerNo(Pc& pc) {
  pc.screen.setCursor(14, 49);
  setColours(pc, colour::kItem);
  pc.screen.writeLine(" N ");
  errorBeep(pc);
  pc.delay(1);
  enterMainMenu(pc);
}

[[noreturn]] void saveText(Pc& pc, const Text& cells) {
  Screen& s = pc.screen;
  s.setCursor(14, 49);
  setColours(pc, colour::kItem);
  s.writeLine(" T ");
  errorBeep(pc);
  pc.delay(1);
  errorBeep(pc);
  drawMessageBox(s, 12, 25);
  showPleaseWait(pc);

  pc.setErrorHandler(fileErrorHandler);
  // The test's number is the count RAPORT holds when the save has the collection to itself, plus one:
  // another trainer of a class folder may have saved since the editor opened.
  appendTest(pc.disk, storedLines(cells));

  errorBeep(pc);  // the text is stored, then the box's own beep
  showDone(pc);
  enterMainMenu(pc);
}

}  // namespace

void runTestEditor(Pc& pc) {
  Screen& s = pc.screen;
  // F1 has no meaning here. Its help page would end in the main menu and throw the typed text away
  // without the question, so the key is ignored like the other extended keys.
  pc.keyboard.keyTrapOff(1);
  pc.keyboard.takeUnshowable();

  setColours(pc, colour::kWorkArea);
  pc.setErrorHandler(fileErrorHandler);
  pc.disk.closeAll();
  s.clearScreen();
  drawWindowFrame(s, 3, kMaxLines, "");

  // Read for its failure only: a RAPORT that cannot be read is reported before anything is typed.
  readCount(pc.disk);
  pc.disk.closeAll();

  setColours(pc, colour::kItem);
  s.setCursor(25, 13);
  s.writeText(" ENTER - nowy wiersz,   ESC - koniec wprowadzania tekstu. ");

  Typewriter text(pc);
  do {
    text.placeCursor();
  } while (text.take(pc.waitKey()));

  if (text.cells().empty()) {
    enterMainMenu(pc);
    unreachable();
  }

  errorBeep(pc);  // the end of the typing, then the box's own beep
  errorBeep(pc);
  drawMessageBox(s, 12, 25);
  s.setCursor(14, 30);
  s.writeText("Zapisać na dysk    "_mz);
  setColours(s, colour::kProposedYes);
  s.writeLine(" T ");
  for (;;) {
    const Key k = pc.waitKey();
    if (isYes(k)) {
      saveText(pc, text.cells());
      unreachable();
    }
    if (isNo(k)) {
      answerNo(pc);
      unreachable();
    }
  }
}

}  // namespace lk
