// The one handler of failures after start-up. It never resumes the failing step: it tells the user
// what went wrong in a red box and then restarts cleanly, or, for a failure it does not know, ends
// the program. A failure while it runs is not brought back here (the top-level loop reports it).
#include <array>

#include "frame/Screens.h"
#include "furniture/Furniture.h"
#include "furniture/Restart.h"
#include "furniture/Unreachable.h"

namespace lk {

namespace {

enum class Then {
  KeyThenRestart,
  PauseThenRestart,  // goes by itself after four seconds
  KeyThenEnd,
};

struct Line {
  int row;
  int col;
  std::string_view text;
};

struct ErrorScreen {
  int number;
  std::array<Line, 3> lines;
  Then then;
};

constexpr std::string_view kPressAnyKey = "Naciśnij dowolny klawisz"_mz;

// Looked up in this order; a number not listed gets the general screen.
constexpr ErrorScreen kScreens[] = {
    {dos::kDiskFull,
     {{{13, 30, "Brak miejsca na dysku !"_mz}, {14, 33, "Musisz coś usunąć"_mz}, {15, 29, kPressAnyKey}}},
     Then::KeyThenRestart},
    {dos::kDiskWriteProtected,
     {{{13, 30, "Dyskietka zabezpieczona"_mz}, {14, 35, "przed zapisem."_mz}, {15, 29, kPressAnyKey}}},
     Then::KeyThenRestart},
    {dos::kPermissionDenied,
     {{{13, 30, "Zbiory są zabezpieczone"_mz}, {14, 35, "przed zapisem."_mz}, {15, 29, kPressAnyKey}}},
     Then::KeyThenRestart},
    {dos::kDiskNotReady,
     {{{13, 32, "Zamknij stację dysków"_mz}, {14, 32, "         i"_mz}, {15, 29, kPressAnyKey}}},
     Then::KeyThenRestart},
    {dos::kFileNotFound,
     {{{13, 29, "Po wyjściu do  Dos Shell"_mz},
       {14, 29, "zamknięty został katalog"_mz},
       {15, 29, "        TEST.LEK"_mz}}},
     Then::PauseThenRestart},
};

constexpr ErrorScreen kGeneralScreen = {
    0,
    {{{13, 30, "Brak miejsca w pamięci"_mz}, {14, 29, "Uruchom program ponownie"_mz}, {15, 29, kPressAnyKey}}},
    Then::KeyThenEnd,
};

const ErrorScreen& screenFor(int number) {
  for (const ErrorScreen& s : kScreens)
    if (s.number == number) return s;
  return kGeneralScreen;
}

// The scratch file is what the trainer can give up at once on a full disk. Its absence is no
// failure, so it is looked for first; a failure to delete it is a second failure like any other.
void removeScratchFile(Pc& pc) {
  constexpr std::string_view kScratch = "DANE.TMP";
  if (pc.disk.exists(kScratch)) pc.disk.deleteFiles(kScratch);
}

}  // namespace

void fileErrorHandler(Pc& pc) {
  const ErrorScreen& shown = screenFor(pc.lastError());
  // "Any key" must mean any key: a trap the failed screen left on would take F1 or F2 away from
  // the wait below and run that screen's handler over the message.
  pc.keyboard.keyTrapOff(1);
  pc.keyboard.keyTrapOff(2);
  if (shown.number == dos::kDiskFull) removeScratchFile(pc);

  errorBeep(pc);
  drawMessageBox(pc.screen, 12, 25);
  setColours(pc, colour::kMessage);
  for (const Line& line : shown.lines) {
    pc.screen.setCursor(line.row, line.col);
    pc.screen.writeLine(line.text);
  }

  switch (shown.then) {
    case Then::KeyThenRestart: pc.waitKey(); break;
    case Then::PauseThenRestart: pc.delay(4); break;
    case Then::KeyThenEnd:
      pc.waitKey();
      setColours(pc, colour::kConsole);
      pc.screen.clearScreen();
      pc.runShell("CD\\");
      pc.endProgram();
      unreachable();
  }
  setColours(pc, colour::kDark);
  enterMainMenu(pc);
}

}  // namespace lk
