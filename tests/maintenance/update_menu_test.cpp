// The update menu as the user meets it: the drop-down over the main screen, its keys with what is
// heard, the hot letters, and the two help pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MaintenanceRig.h"
#include "support/Cases.h"
#include "support/ScreenPicture.h"

namespace lk::test {
namespace {

using testcases::PrintTo;

int utf8Length(const std::string& s) {
  int n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

class UpdateMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.files(testRecords(1, {"Ala ma kota."}), count(1));
    rig.openUpdateMenu();
  }
  // The item drawn in highlight colours, 0 for none, -1 for both.
  int highlighted() const {
    int found = 0;
    for (int i = 1; i <= 2; ++i)
      if (s.coloured(i + 3, 54, 64, 0, 7)) found = found ? -1 : i;
    return found;
  }
  bool plain(int item) const { return s.coloured(item + 3, 54, 54, 14, 9) && s.coloured(item + 3, 55, 64, 15, 9); }
  bool editorShown() const {
    return s.text(25, 13, 70) == " ENTER - nowy wiersz,   ESC - koniec wprowadzania tekstu. ";
  }
  bool deletionShown() const { return s.text(6, 22, 53) == "Podaj numer testu do usunięcia: "; }

  MaintenanceRig rig;
  Scenario& s = rig.s;
};

TEST_F(UpdateMenuTest, IsDrawnOverTheMainScreen) {
  // The title frame's bottom line afresh with the box hanging from it and the author mark in place;
  // the bar dimmed with "Aktualizacja" blinking and "F1 - help" left as it was; the two items, 11
  // cells each, the first highlighted and the second with its yellow hot letter.
  EXPECT_TRUE(shows(s.screen(), {1, 1}, R"(
╔═════════════════════════════TEST Z LEKSOTRONU════════════════════════════════╗
║   Wybór testu              Zasady pisowni           Aktualizacja  F1 - help  ║
╚══════════════════════════════════════════════════╦═════════════╦═════════LKS═╝
                                                   ║ Dopisywanie ║
                                                   ║ Usuwanie    ║
                                                   ╚═════════════╝
















     Wybór: PgUp, PgDn, Home, End lub ↑, ↓, potwierdzenie ENTER, ESC - Menu

)",
                    R"(
ffffffffffffffffffffffffffffffWWWWWWWWWWWWWWWWWfffffffffffffffffffffffffffffffff
ffffffffffffffffffffffffffffffffffffffffffffffffffffffBBBBBBBBBBBBWfBBBBBBBBBfff
fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffWWWff
...................................................ffhhhhhhhhhhhff..............
...................................................ffYWWWWWWWWWWff..............
...................................................fffffffffffffff..............
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW.
................................................................................
................................................................................)"));
  EXPECT_EQ(s.text(5, 54, 64), "Usuwanie   ");
  EXPECT_EQ(highlighted(), 1);
  // One click for the main menu's End, one for the first highlight here.
  EXPECT_EQ(s.frequencies(), (std::vector<double>{kClickHz, kClickHz, kClickHz}));
}

struct KeyCase {
  const char* name;
  std::vector<Key> before;
  Key key;
  int highlighted;
  std::vector<double> heard;
};

class UpdateMenuKeys : public UpdateMenuTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(UpdateMenuKeys, MoveTheHighlightAsTheTableSays) {
  const KeyCase& c = GetParam();
  for (Key k : c.before) s.press(k);
  s.clearTones();
  s.press(c.key);
  EXPECT_EQ(highlighted(), c.highlighted);
  EXPECT_TRUE(plain(3 - c.highlighted));
  EXPECT_EQ(s.frequencies(), c.heard);
  EXPECT_TRUE(editorShown() == false && deletionShown() == false);
}

INSTANTIATE_TEST_SUITE_P(Table, UpdateMenuKeys,
                         ::testing::Values(KeyCase{"DownMovesOn", {}, keys::Down, 2, {kClickHz}},
                                           KeyCase{"DownOnSecondWrapsToFirst", {keys::Down}, keys::Down, 1, {kClickHz}},
                                           KeyCase{"UpOnFirstWrapsToSecond", {}, keys::Up, 2, {kClickHz}},
                                           KeyCase{"UpFromSecond", {keys::Down}, keys::Up, 1, {kClickHz}},
                                           KeyCase{"HomeOnFirstClicksAgain", {}, keys::Home, 1, {kClickHz}},
                                           KeyCase{"HomeFromSecond", {keys::Down}, keys::Home, 1, {kClickHz}},
                                           KeyCase{"PgUpFromSecond", {keys::End}, keys::PgUp, 1, {kClickHz}},
                                           KeyCase{"EndGoesToSecond", {}, keys::End, 2, {kClickHz}},
                                           KeyCase{"PgDnGoesToSecond", {}, keys::PgDn, 2, {kClickHz}},
                                           KeyCase{"EndOnSecondClicksAgain", {keys::End}, keys::End, 2, {kClickHz}},
                                           KeyCase{"LeftDoesNothing", {keys::Down}, keys::Left, 2, {}},
                                           KeyCase{"RightDoesNothing", {}, keys::Right, 1, {}},
                                           KeyCase{"F2DoesNothing", {}, keys::F2, 1, {}},
                                           KeyCase{"F3DoesNothing", {keys::Down}, keys::F3, 2, {}},
                                           KeyCase{"OtherLetterBeeps", {}, Key::ch('x'), 1, {kErrorBeepHz}},
                                           KeyCase{"CapitalBeeps", {keys::Down}, Key::ch('A'), 2, {kErrorBeepHz}},
                                           KeyCase{"SpaceBeeps", {}, keys::Space, 1, {kErrorBeepHz}},
                                           KeyCase{"PolishLetterBeeps", {}, Key::ch(167), 1, {kErrorBeepHz}}),
                         caseName);

struct ChoiceCase {
  const char* name;
  std::vector<Key> keys;
  bool editor;  // else the deletion
};

class UpdateMenuChoices : public UpdateMenuTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(UpdateMenuChoices, StartTheirScreen) {
  for (Key k : GetParam().keys) s.press(k);
  EXPECT_EQ(editorShown(), GetParam().editor);
  EXPECT_EQ(deletionShown(), !GetParam().editor);
}

INSTANTIATE_TEST_SUITE_P(Table, UpdateMenuChoices,
                         ::testing::Values(ChoiceCase{"EnterOnFirst", {keys::Enter}, true},
                                           ChoiceCase{"EnterOnSecond", {keys::Down, keys::Enter}, false},
                                           ChoiceCase{
                                               "SmallDWhileSecondIsHighlighted", {keys::Down, Key::ch('d')}, true},
                                           ChoiceCase{"CapitalD", {Key::ch('D')}, true},
                                           ChoiceCase{"SmallUWhileFirstIsHighlighted", {Key::ch('u')}, false},
                                           ChoiceCase{"CapitalU", {keys::End, Key::ch('U')}, false}),
                         caseName);

TEST_F(UpdateMenuTest, EscapeGoesBackToTheMainMenu) {
  s.press(keys::Down);
  s.press(keys::Esc);
  EXPECT_TRUE(rig.inMainMenu());
  EXPECT_FALSE(probe::previewShown(s.screen()));
}

struct HelpCase {
  const char* name;
  std::vector<Key> before;
  Key key;                                         // F1, or the question mark that stands in for it
  std::vector<std::pair<int, std::string>> lines;  // row, text from column 19
};

class UpdateMenuHelp : public UpdateMenuTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(UpdateMenuHelp, F1ShowsThePageOfTheHighlightedItem) {
  const HelpCase& c = GetParam();
  for (Key k : c.before) s.press(k);
  s.clearTones();
  s.press(c.key);
  EXPECT_TRUE(s.frequencies().empty());
  EXPECT_EQ(s.text(5, 34, 46), " Objaśnienie ");
  int next = 6;
  for (const auto& [row, text] : c.lines) {
    for (; next < row; ++next) EXPECT_EQ(s.text(next, 18, 61), std::string(44, ' ')) << "row " << next;
    const int len = utf8Length(text);
    EXPECT_EQ(s.text(row, 19, 18 + len), text);
    if (len < 43) {
      EXPECT_EQ(s.text(row, 19 + len, 61), std::string(static_cast<std::size_t>(43 - len), ' ')) << "row " << row;
    }
    EXPECT_TRUE(s.coloured(row, 18, 61, 15, 10)) << "row " << row;
    next = row + 1;
  }
  for (; next <= 21; ++next) EXPECT_EQ(s.text(next, 18, 61), std::string(44, ' ')) << "row " << next;

  // Any other key beeps and the page stays; ESC leads to the main menu, not back here.
  s.clearTones();
  s.press(keys::Enter);
  s.press(Key::ch('d'));
  EXPECT_EQ(s.frequencies(), (std::vector<double>{kErrorBeepHz, kErrorBeepHz}));
  EXPECT_EQ(s.text(5, 34, 46), " Objaśnienie ");
  s.press(keys::Esc);
  EXPECT_TRUE(rig.inMainMenu());
}

const std::vector<std::pair<int, std::string>> kAddingPage = {
    {7, "Podopcja \"Dopisywanie\" umożliwia wprowadze-"}, {8, "nie własnych testów. Po wywołaniu tej  pod-"},
    {9, "opcji należy w oknie edycyjnym  wpisać wła-"},   {10, "sną treść testu. Jedna linia tekstu składać"},
    {11, "się może maksymalnie z 68 znaków. Na 5 zna-"},  {12, "ków przed końcem linii uruchamia się sygna-"},
    {13, "lizator, informujący o zbliżaniu się do 68-"},  {14, "go znaku. Przejście do następnej  linii na-"},
    {15, "stępuje samoczynnie lub za pomocą  klawisza"},  {16, "ENTER. Po wpisaniu całej treści tekstu  na-"},
    {17, "leży nacisnąć  klawisz  ESC. Po naciśnięciu"},  {18, "tego klawisza program upewnia się czy wpro-"},
    {19, "wadzony tekst ma zostać zapisany  na  dysk."}};

const std::vector<std::pair<int, std::string>> kDeletingPage = {
    {7, "Podopcja \"Usuwanie\" umożliwia usunięcie do-"}, {8, "wolnego zapisanego na dysku testu. W tym   "},
    {9, "celu za odpowiednim komunikatem należy  po-"},   {10, "dać numer testu, który ma zostać usunięty i"},
    {11, "na  żądanie programu potwierdzić  decyzję o"},  {12, "usunięci testu o wybranym numerze."}};

// The question mark stands in for F1, which some terminals keep for their own help.
INSTANTIATE_TEST_SUITE_P(Pages, UpdateMenuHelp,
                         ::testing::Values(HelpCase{"Dopisywanie", {}, keys::F1, kAddingPage},
                                           HelpCase{"Usuwanie", {keys::Down}, keys::F1, kDeletingPage},
                                           HelpCase{"DopisywanieByQuestionMark", {}, Key::ch('?'), kAddingPage},
                                           HelpCase{
                                               "UsuwanieByQuestionMark", {keys::Down}, Key::ch('?'), kDeletingPage}),
                         caseName);

}  // namespace
}  // namespace lk::test
