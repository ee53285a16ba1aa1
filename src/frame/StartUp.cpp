// From the program start to the first main menu: the data files must be there, then the title box
// waits for ENTER (on) or ESC (the end).
#include "frame/Leave.h"
#include "frame/Screens.h"
#include "frame/TitleTexts.h"
#include "furniture/Furniture.h"
#include "furniture/Requests.h"
#include "furniture/Restart.h"
#include "furniture/Unreachable.h"
#include "platform/Control.h"

namespace lk {

namespace {

constexpr int kBoxWidth = 37;
constexpr int kBoxInner = kBoxWidth - 2;

struct RequiredFile {
  std::string_view name;
  std::string_view label;  // what the message shows when the file cannot be opened
};

// Tried in this order; only the first one that fails is reported.
constexpr RequiredFile kRequiredFiles[] = {
    {"TEST.TXT", "TEST.TXT !!!"},
    {"ZASADY.TXT", "ZASADY.TXT !"},
    {"RAPORT", "RAPORT !!!"},
};

void writeAt(Screen& s, int row, int col, Colours c, std::string_view text) {
  setColours(s, c);
  s.setCursor(row, col);
  s.writeText(text);
}

// Whatever stops the open (no such file, no such directory, a disk that cannot be read) means the
// trainer cannot work, so every failure here counts as a missing file. This is the only place where
// a failure is taken without the error handler: there is none yet before the first main menu.
bool opens(Pc& pc, std::string_view name) {
  try {
    pc.disk.openFile(name, 'I', 1);
  } catch (const DosError&) {
    return false;
  }
  pc.disk.closeAll();
  return true;
}

[[noreturn]] void showMissingFile(Pc& pc, const RequiredFile& file) {
  Screen& s = pc.screen;
  errorBeep(pc);
  drawMessageBox(s, 12, 24);
  writeAt(s, 13, 29, colour::kMessage, "W katalogu brak zbioru"_mz);
  writeAt(s, 14, 35, colour::kMessageEmphasis, file.label);
  writeAt(s, 15, 28, colour::kMessage, "Naciśnij dowolny klawisz"_mz);
  setColours(s, colour::kDark);
  pc.waitKey();
  try {
    leaveProgram(pc);
  } catch (EndProgram& end) {
    // The message is gone with the screen; the normal terminal keeps saying what was missing (main
    // adds where it looked and where data to start with are).
    end.missingFile = file.name;
    throw;
  }
}

}  // namespace

void drawTitleBox(Screen& s, bool pressed) {
  using colour::kTitleBox;
  using colour::kTitleBright;
  if (!pressed) {
    setColours(s, kTitleBox);
    drawBox(s, 8, 22, kBoxInner, 7, box::kSingle);
    drawShadow(s, 8, 16, 22, 22 + kBoxWidth - 1);
  } else {
    // Pressed down onto the cells of its own shadow; what it moved away from becomes light grey.
    writeAt(s, 8, 22, colour::kWorkArea, repeatChar(kBoxWidth, 0));
    for (int r = 9; r <= 17; ++r) {
      writeAt(s, r, 22, colour::kWorkArea, repeatChar(2, 0));
      setColours(s, kTitleBox);
      s.writeText(r == 9 ? topLine(box::kSingle, kBoxInner) : sideLine(box::kSingle, kBoxInner));
    }
    writeAt(s, 17, 24, kTitleBox, bottomLine(box::kSingle, kBoxInner));
  }
  const int dr = pressed ? 1 : 0;
  const int dc = pressed ? 2 : 0;
  writeAt(s, 9 + dr, 29 + dc, kTitleBox, title::kHeading);
  writeAt(s, 11 + dr, 36 + dc, kTitleBox, title::kName);
  writeAt(s, 13 + dr, 33 + dc, kTitleBox, title::kAuthor);
  writeAt(s, 15 + dr, 28 + dc, kTitleBright, title::kCopyright);
  writeAt(s, 16 + dr, 50 + dc, pressed ? kTitleBright : colour::kTitleEnter, title::kEnter);
}

void startUp(Pc& pc) {
  Screen& s = pc.screen;
  setColours(s, colour::kDosScreen);
  s.clearScreen();
  for (const RequiredFile& f : kRequiredFiles) {
    if (!opens(pc, f.name)) {
      showMissingFile(pc, f);
      unreachable();
    }
  }

  s.setCursor(1, 1);
  s.showCursor(false);
  setColours(s, colour::kTitleScreen);
  s.clearScreen();
  drawTitleBox(s, false);

  // Keys typed during the pause stay in the keyboard buffer and are taken one per turn; a paste is
  // refused with one beep and no pause.
  static constexpr KeyBinding kTitleKeys[] = {{keys::Enter, Request::Confirm}, {keys::Esc, Request::Back}};
  KeyBurst burst(pc, kTitleKeys);
  for (;;) {
    const std::optional<KeyBinding> k = lookUp(kTitleKeys, burst.take());
    if (k && k->request == Request::Back) {
      leaveProgram(pc);
      unreachable();
    }
    if (k) break;
    burst.reject(0.3);
  }

  pc.tone(500, 1);
  drawTitleBox(s, true);
  pc.delay(0.5);
  pc.tone(1000, 1);
  drawTitleBox(s, false);
  pc.delay(0.5);
  s.setCursor(3, 1);
  setColours(pc, colour::kWorkArea);
  s.clearScreen();
  enterMainMenu(pc);
}

}  // namespace lk
