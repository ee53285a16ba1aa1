// Help windows: a green framed box titled " Objaśnienie " with a page of fixed text, closed only with
// ESC, which is a clean restart into the main menu.
#include <array>
#include <span>

#include "frame/Screens.h"
#include "furniture/Furniture.h"
#include "furniture/Requests.h"
#include "furniture/Restart.h"
#include "furniture/Unreachable.h"

namespace lk {

namespace {

constexpr int kTop = 5;
constexpr int kBottom = 22;
constexpr int kLeft = 17;
constexpr int kInner = 44;  // columns 18..61
constexpr int kTextColumn = 19;

struct HelpLine {
  int row;
  std::string_view text;
};

// The texts are hyphenated by hand to the window's width; their double and trailing blanks belong
// to them.
constexpr std::array kChooseTestPage{
    HelpLine{7, "Opcja \"Wybór testu\" menu posiada"_mz},
    HelpLine{8, "trzy podopcjie umożliwiające dokonanie  wy-"_mz},
    HelpLine{9, "boru rodzaju testu. Wyboru dokonuje się za "_mz},
    HelpLine{10, "pomocą klawiszy opisanych w dolnej części  "_mz},
    HelpLine{11, "ekranu i potwierdza klawiszem ENTER."_mz},
};

constexpr std::array kRulesPage{
    HelpLine{8, "Opcja \"Zasady pisowni\" menu umożliwia edy-"_mz},
    HelpLine{9, "cję zasad pisowni wyrazów z ż/rz, ó/u, h/ch"_mz},
    HelpLine{10, "oraz pisowni łącznej i rozdzielnej, skraca-"_mz},
    HelpLine{11, "nia wyrazów,  stosowania znaków pisarskich"_mz},
    HelpLine{12, "takich jak: kropka, przecinek,średnik,dwu-"_mz},
    HelpLine{13, "kropek, pauza, wielokropek, nawias, cudzy-"_mz},
    HelpLine{14, "słów, pytajnik, wykrzyknik i łącznik."_mz},
};

constexpr std::array kUpdatePage{
    HelpLine{7, "Opcja \"Aktualizacja\" menu posiada dwie pod-"_mz},
    HelpLine{8, "opcje umożliwiające aktualizację zapisanych"_mz},
    HelpLine{9, "testów:"_mz},
    HelpLine{11, "1. Dopisywanie - umożliwia wprowadzenie wła"_mz},
    HelpLine{12, "                 snych testów,"_mz},
    HelpLine{13, "2. Usuwanie - umożliwia usunięcie wprowadzo"_mz},
    HelpLine{14, "              nych testów."_mz},
};

template <std::size_t N>
constexpr bool fitsTheWindow(const std::array<HelpLine, N>& page) {
  for (const HelpLine& l : page)
    if (l.text.size() > kInner - 1 || l.row <= kTop || l.row >= kBottom) return false;
  return true;
}
static_assert(fitsTheWindow(kChooseTestPage) && fitsTheWindow(kRulesPage) && fitsTheWindow(kUpdatePage));

std::span<const HelpLine> mainHelpPage(int item) {
  switch (item) {
    case 1: return kChooseTestPage;
    case 2: return kRulesPage;
    case 3: return kUpdatePage;
    default: return {};
  }
}

}  // namespace

void drawHelpWindow(Screen& s) {
  setColours(s, colour::kHelp);
  drawBox(s, kTop, kLeft, kInner, kBottom - kTop - 1, box::kDouble);
  s.setCursor(kBottom, kLeft + 2);
  s.writeText("(ESC)");
  // The status line says nothing while the window is up; the shadow's bottom row lies across it.
  setColours(s, colour::kWorkArea);
  s.setCursor(23, 2);
  s.writeText(repeatChar(78, 0));
  drawShadow(s, kTop, kBottom, kLeft, kLeft + kInner + 1);
  setColours(s, colour::kHelp);
  s.setCursor(kTop, 34);
  s.writeText(" Objaśnienie "_mz);
}

void waitHelpClose(Pc& pc) {
  // Every key but ESC is refused, extended keys included.
  static constexpr KeyBinding kClose[] = {{keys::Esc, Request::Back}};
  KeyBurst burst(pc, kClose);
  for (;;) {
    if (lookUp(kClose, burst.take())) {
      enterMainMenu(pc);
      unreachable();
    }
    burst.reject(0.1);
  }
}

void showMainHelp(Pc& pc, int item) {
  drawHelpWindow(pc.screen);
  for (const HelpLine& line : mainHelpPage(item)) {
    pc.screen.setCursor(line.row, kTextColumn);
    pc.screen.writeText(line.text);
  }
  waitHelpClose(pc);
}

}  // namespace lk
