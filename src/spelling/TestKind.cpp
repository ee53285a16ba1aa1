// " Wybór testu ": the small box over the main screen where the user picks the kind of test.
#include <algorithm>

#include "frame/Restart.h"
#include "spelling/Screens.h"
#include "spelling/TestScreen.h"

namespace lk {

namespace {

constexpr int kBoxLeft = 22;
constexpr int kBoxInner = 34;
constexpr int kItemColumn = 26;
constexpr int kPageStep = 12;

constexpr std::string_view kItemList =
    " 1. pisownia wyrazów z u/ó  , 2. pisownia wyrazów z ch/h , 3. pisownia wyrazów z rz/ż "_mz;
constexpr char kKindOfItem[] = {kind::kUO, kind::kChH, kind::kRzZ};

}  // namespace

void drawKindBox(Pc& pc, std::string_view title) {
  Screen& s = pc.screen;
  setColours(pc, colour::kFrame);
  s.setCursor(5, kBoxLeft);
  s.writeText(chr(201) + repeatChar(kBoxInner, 205) + chr(187));
  for (int r = 6; r <= 12; ++r) {
    setColours(pc, colour::kFrame);
    s.setCursor(r, kBoxLeft);
    s.writeText(chr(186) + repeatChar(kBoxInner, 0) + chr(186));
    setColours(pc, colour::kShadow);
    s.writeText(repeatChar(2, 0));
  }
  setColours(pc, colour::kFrame);
  s.setCursor(12, kBoxLeft);
  s.writeText(chr(200) + repeatChar(kBoxInner, 205) + chr(188));
  s.setCursor(7, kBoxLeft);
  s.writeText(chr(204) + repeatChar(kBoxInner, 205) + chr(185));
  setColours(pc, colour::kShadow);
  s.setCursor(13, kBoxLeft + 2);
  s.writeText(repeatChar(kBoxInner + 2, 0));
  setColours(pc, colour::kItem);
  s.setCursor(6, 40 - static_cast<int>(title.size()) / 2);
  s.writeText(title);
  setColours(pc, colour::kFrame);
}

void drawKindItems(Pc& pc, const Items& items, int selection) {
  Screen& s = pc.screen;
  selectClick(pc);
  setColours(pc, colour::kFrame);
  const int count = static_cast<int>(items.size());
  for (int k = 1; k <= count; ++k) {
    if (k == selection) continue;
    s.setCursor(7 + k, kItemColumn);
    s.writeLine(items[static_cast<std::size_t>(k - 1)]);
  }
  setColours(pc, colour::kHighlight);
  s.setCursor(7 + selection, kItemColumn);
  s.writeLine(items[static_cast<std::size_t>(selection - 1)]);
}

void chooseTestKind(Pc& pc) {
  Screen& s = pc.screen;
  resetProgramState(pc);
  pc.keyboard.keyTrapOff(1);  // F1 has no help here

  s.setCursor(2, 4);
  setColours(pc, colour::kBlinkingLabel);
  s.writeText(" Wybór testu "_mz);
  setColours(pc, colour::kFrame);
  s.writeLine("             Zasady pisowni           Aktualizacja  F1 - help");
  s.setCursor(23, 2);
  setColours(pc, colour::kItem);
  s.writeLine(statusLine(/*across=*/false, /*mainLevel=*/false));

  drawKindBox(pc, "Rodzaj testu");
  const Items items = splitItems(kItemList);
  const int count = static_cast<int>(items.size());
  int selection = 1;
  drawKindItems(pc, items, selection);

  for (;;) {
    const Key k = pc.waitKey();
    if (k == keys::Up) {
      if (--selection < 1) selection = count;
      drawKindItems(pc, items, selection);
    } else if (k == keys::Down) {
      if (++selection > count) selection = 1;
      drawKindItems(pc, items, selection);
    } else if (k == keys::Home) {
      selection = 1;
      drawKindItems(pc, items, selection);
    } else if (k == keys::PgUp) {
      selection = std::max(1, selection - kPageStep);
      drawKindItems(pc, items, selection);
    } else if (k == keys::End) {
      selection = count;
      drawKindItems(pc, items, selection);
    } else if (k == keys::PgDn) {
      selection = std::min(count, selection + kPageStep);
      drawKindItems(pc, items, selection);
    } else if (k.isExtended()) {
      // no meaning here, and no sound
    } else if (k == keys::Enter) {
      break;
    } else if (k == keys::Esc) {
      enterMainMenu(pc);
    } else {
      errorBeep(pc);
      pc.delay(0.2);
    }
    setColours(pc, colour::kFrame);
  }

  setColours(pc, colour::kFrame);
  setColours(pc, colour::kWorkArea);
  runTest(pc, kKindOfItem[selection - 1]);
}

}  // namespace lk
