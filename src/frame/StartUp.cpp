// From the program start to the first main menu: the data files must be there, then the title box
// waits for ENTER (on) or ESC (the end).
#include "frame/Furniture.h"
#include "frame/Leave.h"
#include "frame/Restart.h"
#include "frame/Screens.h"
#include "frame/TitleTexts.h"
#include "platform/Control.h"

namespace lk {

namespace {

constexpr Colours kTitleBox{14, 9};
constexpr Colours kTitleBright{15, 9};
constexpr Colours kEnterBlinking{23, 1};
constexpr Colours kTitleScreen{15, 7};

constexpr int kBoxWidth = 37;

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

void writeAt(Pc& pc, int row, int col, Colours c, std::string_view text) {
  setColours(pc, c);
  pc.screen.setCursor(row, col);
  pc.screen.writeText(text);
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
  drawMessageBox(pc, 12, 24);
  writeAt(pc, 13, 29, colour::kMessage, "W katalogu brak zbioru"_mz);
  writeAt(pc, 14, 35, colour::kMessageEmphasis, file.label);
  writeAt(pc, 15, 28, colour::kMessage, "Naciśnij dowolny klawisz"_mz);
  pc.screen.setColours(0, 0);
  pc.waitKey();
  try {
    leaveProgram(pc);
  } catch (EndProgram& end) {
    // The message is gone with the screen; the normal terminal keeps saying what was missing (main
    // adds where it looked and where data to start with are).
    end.farewell = "Brak zbioru " + std::string(file.name);
    throw;
  }
}

}  // namespace

void drawTitleBox(Pc& pc, bool pressed) {
  Screen& s = pc.screen;
  const Text top = chr(218) + repeatChar(kBoxWidth - 2, 196) + chr(191);
  const Text side = chr(179) + repeatChar(kBoxWidth - 2, 0) + chr(179);
  const Text bottom = chr(192) + repeatChar(kBoxWidth - 2, 196) + chr(217);
  if (!pressed) {
    writeAt(pc, 8, 22, kTitleBox, top);
    for (int r = 9; r <= 16; ++r) {
      writeAt(pc, r, 22, kTitleBox, side);
      setColours(pc, colour::kShadow);
      s.writeText(repeatChar(2, 0));
    }
    // The bottom line goes over the side line of row 16 and leaves that row's shadow standing.
    writeAt(pc, 16, 22, kTitleBox, bottom);
    writeAt(pc, 17, 24, colour::kShadow, repeatChar(kBoxWidth, 0));
  } else {
    // Pressed down onto the cells of its own shadow; what it moved away from becomes light grey.
    writeAt(pc, 8, 22, colour::kWorkArea, repeatChar(kBoxWidth, 0));
    for (int r = 9; r <= 17; ++r) {
      writeAt(pc, r, 22, colour::kWorkArea, repeatChar(2, 0));
      setColours(pc, kTitleBox);
      s.writeText(r == 9 ? top : side);
    }
    writeAt(pc, 17, 24, kTitleBox, bottom);
  }
  const int dr = pressed ? 1 : 0;
  const int dc = pressed ? 2 : 0;
  writeAt(pc, 9 + dr, 29 + dc, kTitleBox, title::kHeading);
  writeAt(pc, 11 + dr, 36 + dc, kTitleBox, title::kName);
  writeAt(pc, 13 + dr, 33 + dc, kTitleBox, title::kAuthor);
  writeAt(pc, 15 + dr, 28 + dc, kTitleBright, title::kCopyright);
  writeAt(pc, 16 + dr, 50 + dc, pressed ? kTitleBright : kEnterBlinking, title::kEnter);
}

void startUp(Pc& pc) {
  Screen& s = pc.screen;
  s.setColours(7, 0);
  s.clearScreen();
  for (const RequiredFile& f : kRequiredFiles)
    if (!opens(pc, f.name)) showMissingFile(pc, f);

  s.setCursor(1, 1);
  s.showCursor(false);
  setColours(pc, kTitleScreen);
  s.clearScreen();
  drawTitleBox(pc, false);

  for (;;) {
    Key k = pc.waitKey();
    if (k == keys::Esc) leaveProgram(pc);
    if (k == keys::Enter) break;
    // Keys typed during the pause stay in the keyboard buffer and are taken one per turn.
    errorBeep(pc);
    pc.delay(0.3);
  }

  pc.tone(500, 1);
  drawTitleBox(pc, true);
  pc.delay(0.5);
  pc.tone(1000, 1);
  drawTitleBox(pc, false);
  pc.delay(0.5);
  s.setCursor(3, 1);
  setColours(pc, colour::kWorkArea);
  s.clearScreen();
  enterMainMenu(pc);
}

}  // namespace lk
