// " Wybór testu ": the small box over the main screen where the user picks the kind of test.
#include <iterator>

#include "frame/MainMenu.h"
#include "furniture/Requests.h"
#include "furniture/Restart.h"
#include "furniture/Unreachable.h"
#include "spelling/Screens.h"
#include "spelling/TestScreen.h"

namespace lk {

namespace {

constexpr int kBoxLeft = 22;
constexpr int kBoxInner = 34;
constexpr int kItemColumn = 26;
constexpr int kPageStep = 12;

// One row an item: its text in the box and the kind of test it starts. The box holds up to four.
struct KindItem {
  std::string_view text;
  char kind;
};
constexpr char kReview = 0;  // no kind: the review of the pupil's own mistakes, of every kind
constexpr KindItem kKindItems[] = {
    {" 1. pisownia wyrazów z u/ó  "_mz, kind::kUO},
    {" 2. pisownia wyrazów z ch/h "_mz, kind::kChH},
    {" 3. pisownia wyrazów z rz/ż "_mz, kind::kRzZ},
    {" 4. powtórka twoich błędów "_mz, kReview},
};
constexpr int kItemCount = static_cast<int>(std::size(kKindItems));
static_assert(kItemCount <= 4, "the box has room for four items");

// Up and Down wrap around; a page is twelve items, so PgUp and PgDn stop at the ends.
constexpr KeyBinding kKindKeys[] = {
    {keys::Up, Request::Previous},   {keys::Down, Request::Next}, {keys::Home, Request::First},
    {keys::PgUp, Request::PageBack}, {keys::End, Request::Last},  {keys::PgDn, Request::PageOn},
    {keys::Enter, Request::Confirm}, {keys::Esc, Request::Back},
};
constexpr MenuRules kKindMenu{kKindKeys, kItemCount, /*wraps=*/true, kPageStep, /*rejectPause=*/0.2};

Items kindItems() {
  Items items;
  for (const KindItem& item : kKindItems) items.emplace_back(item.text);
  return items;
}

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

  drawDimmedBar(s, BarLook::ChoosingTest);
  s.setCursor(23, 2);
  setColours(s, colour::kItem);
  s.writeLine(statusLine(/*across=*/false, /*mainLevel=*/false));

  drawKindBox(s, "Rodzaj testu");
  const Items items = kindItems();
  selectClick(pc);
  drawKindItems(s, items, 1);
  MenuDriver menu(pc, kKindMenu, 1, [&](int, int to) { drawKindItems(s, items, to); });
  for (;;) {
    const Request r = menu.takeKey();
    if (r == Request::Confirm) break;
    if (r == Request::Back) {
      enterMainMenu(pc);
      unreachable();
    }
    setColours(s, colour::kFrame);
  }

  setColours(s, colour::kFrame);
  setColours(s, colour::kWorkArea);
  const char chosen = kKindItems[menu.selection() - 1].kind;
  if (chosen == kReview) runReview(pc);
  runTest(pc, chosen);
}

}  // namespace lk
