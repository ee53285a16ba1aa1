// " Wybór testu ": the small box over the main screen where the user picks the kind of test.
#include <algorithm>

#include "frame/Restart.h"
#include "frame/Unreachable.h"
#include "spelling/Screens.h"
#include "spelling/TestScreen.h"

namespace lk {

namespace {

constexpr int kBoxLeft = 22;
constexpr int kBoxInner = 34;
constexpr int kItemColumn = 26;
constexpr int kPageStep = 12;

constexpr std::string_view kItemList =
    " 1. pisownia wyrazów z u/ó  , 2. pisownia wyrazów z ch/h , 3. pisownia wyrazów z rz/ż ,"
    " 4. powtórka twoich błędów "_mz;
constexpr char kKindOfItem[] = {kind::kUO, kind::kChH, kind::kRzZ};
constexpr int kReviewItem = 4;  // the review of the pupil's own mistakes

}  // namespace

void drawKindBox(Screen& s, std::string_view title) {
  setColours(s, colour::kFrame);
  drawBox(s, 5, kBoxLeft, kBoxInner, 6, box::kDouble);
  s.setCursor(7, kBoxLeft);
  s.writeText(acrossLine(box::kDouble, box::kDoubleRight, kBoxInner, box::kDoubleLeft));
  drawShadow(s, 5, 12, kBoxLeft, kBoxLeft + kBoxInner + 1);
  setColours(s, colour::kItem);
  s.setCursor(6, 40 - static_cast<int>(title.size()) / 2);
  s.writeText(title);
  setColours(s, colour::kFrame);
}

void drawKindItems(Screen& s, const Items& items, int selection) {
  setColours(s, colour::kFrame);
  const int count = static_cast<int>(items.size());
  for (int k = 1; k <= count; ++k) {
    if (k == selection) continue;
    s.setCursor(7 + k, kItemColumn);
    s.writeLine(items[static_cast<std::size_t>(k - 1)]);
  }
  setColours(s, colour::kHighlight);
  s.setCursor(7 + selection, kItemColumn);
  s.writeLine(items[static_cast<std::size_t>(selection - 1)]);
}

void chooseTestKind(Pc& pc) {
  Screen& s = pc.screen;
  resetProgramState(pc);
  pc.keyboard.keyTrapOff(1);  // F1 has no help here

  s.setCursor(2, 4);
  setColours(s, colour::kBlinkingLabel);
  s.writeText(" Wybór testu "_mz);
  setColours(s, colour::kFrame);
  s.writeLine("             Zasady pisowni           Aktualizacja  F1 - help");
  s.setCursor(23, 2);
  setColours(s, colour::kItem);
  s.writeLine(statusLine(/*across=*/false, /*mainLevel=*/false));

  drawKindBox(s, "Rodzaj testu");
  const Items items = splitItems(kItemList);
  const int count = static_cast<int>(items.size());
  int selection = 1;
  auto show = [&] {
    selectClick(pc);
    drawKindItems(s, items, selection);
  };
  show();

  for (;;) {
    const Key k = pc.waitKey();
    if (k == keys::Up) {
      if (--selection < 1) selection = count;
      show();
    } else if (k == keys::Down) {
      if (++selection > count) selection = 1;
      show();
    } else if (k == keys::Home) {
      selection = 1;
      show();
    } else if (k == keys::PgUp) {
      selection = std::max(1, selection - kPageStep);
      show();
    } else if (k == keys::End) {
      selection = count;
      show();
    } else if (k == keys::PgDn) {
      selection = std::min(count, selection + kPageStep);
      show();
    } else if (k.isExtended()) {
      // no meaning here, and no sound
    } else if (k == keys::Enter) {
      break;
    } else if (k == keys::Esc) {
      enterMainMenu(pc);
      unreachable();
    } else {
      errorBeep(pc);
      pc.delay(0.2);
    }
    setColours(s, colour::kFrame);
  }

  setColours(s, colour::kFrame);
  setColours(s, colour::kWorkArea);
  if (selection == kReviewItem) runReview(pc);
  runTest(pc, kKindOfItem[selection - 1]);
}

}  // namespace lk
