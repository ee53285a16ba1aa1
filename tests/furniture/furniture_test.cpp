// The shared furniture drawn on a real screen value: boxes, shadows, frames, items, the status line
// instances and the submenu's item lengthening.
#include "furniture/Furniture.h"

#include <gtest/gtest.h>

#include "furniture/Restart.h"
#include "platform/testkit/Scenario.h"
#include "support/ScreenPicture.h"

namespace lk {
namespace {

// A light grey screen to draw on. Drawing needs nothing but the screen: no clock, no sound.
Screen greyScreen() {
  Screen s;
  s.setColours(7, 7);
  s.clearScreen();
  return s;
}

TEST(Furniture, TheGlyphSetsDrawTheirBoxes) {
  Screen s = greyScreen();
  s.setColours(15, 9);
  drawBox(s, 2, 2, 4, 1, box::kSingle);
  drawBox(s, 2, 9, 4, 1, box::kDouble);
  drawBox(s, 2, 16, 4, 1, box::kDoubleHanging);
  s.setCursor(6, 2);
  s.writeText(acrossLine(box::kDouble, box::kDoubleRight, 4, box::kDoubleLeft));
  EXPECT_TRUE(shows(s, {1, 1}, R"(

 ┌────┐ ╔════╗ ╦════╦
 │    │ ║    ║ ║    ║
 └────┘ ╚════╝ ╚════╝

 ╠════╣)",
                    R"(
......................
.WWWWWW.WWWWWW.WWWWWW.
.WWWWWW.WWWWWW.WWWWWW.
.WWWWWW.WWWWWW.WWWWWW.
......................
.WWWWWW...............)"));
  // The inside of a box is code 0, not a space; the cursor stays behind the last corner.
  EXPECT_EQ(s.codes(3, 3, 6), repeatChar(4, 0));
  EXPECT_EQ(std::make_pair(s.cursor().row, s.cursor().col), std::make_pair(6, 8));
}

TEST(Furniture, MessageBoxIsRedWithAShadow) {
  Screen s = greyScreen();
  drawMessageBox(s, 12, 25);
  EXPECT_TRUE(shows(s, {11, 24}, R"(

 ┌──────────────────────────────┐
 │                              │
 │                              │
 │                              │
 └──────────────────────────────┘
)",
                    R"(
....................................
.RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR...
.RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR##.
.RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR##.
.RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR##.
.RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR##.
...################################.)"));
  EXPECT_EQ(s.codes(14, 26, 55), repeatChar(30, 0));
  // The caller writes its lines in the colours the box leaves.
  EXPECT_EQ(s.foreground(), 15);
  EXPECT_EQ(s.background(), 4);
}

TEST(Furniture, WindowFrameFillsItsRowsAndShowsTheTitleInYellow) {
  Screen s = greyScreen();
  drawWindowFrame(s, 2, 19, " Test nr.: ");
  EXPECT_TRUE(shows(s, {1, 1}, R"(

 ╔══ Test nr.: ══════════════════════════════════════════════════════════════╗
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ║                                                                           ║
 ╚═══════════════════════════════════════════════════════════════════════════╝
)",
                    R"(
................................................................................
.WWWYYYYYYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
.WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW..
................................................................................)"));
}

TEST(Furniture, RedrawingTheFrameWipesALabelOnIt) {
  Screen s = greyScreen();
  drawWindowFrame(s, 3, 18, "");
  s.setCursor(22, 61);
  s.writeText(" label ");
  drawWindowFrame(s, 3, 18, "");
  EXPECT_TRUE(shows(s, {22, 2}, "╚═══════════════════════════════════════════════════════════════════════════╝"));
  EXPECT_TRUE(shows(s, {3, 2}, "╔═══════════════════════════════════════════════════════════════════════════╗"));
}

TEST(Furniture, MenuItemHasAYellowFirstLetterAndAHighlightWithItsBlanks) {
  Screen s = greyScreen();
  Items items = splitItems("Wyjście    ,OS Shell   "_mz);
  drawMenuItem(s, items, 1, 27, 13);
  highlightMenuItem(s, items, 2, 45, 13);
  s.writeText("x");  // no colour change: white on blue
  EXPECT_TRUE(shows(s, {13, 26}, " Wyjście           OS Shell   x", R"(
.YWWWWWWWWWW.......hhhhhhhhhhhW.)"));
}

TEST(Furniture, SplittingKeepsBlanksAndEmptyItems) {
  struct Case {
    std::string_view list;
    std::vector<std::string> items;
  } cases[] = {
      {" a , b c ,d", {" a ", " b c ", "d"}},
      {"one", {"one"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
  };
  for (const Case& c : cases) {
    Items got = splitItems(c.list);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.items) << c.list;
  }
}

TEST(Furniture, StatusLineInstances) {
  struct Case {
    bool across, mainLevel;
    std::string utf8;
  } cases[] = {
      {true, true, "    Wybór: PgUp, PgDn, Home, End lub →, ←, potwierdzenie ENTER, ESC - Exit    "},
      {false, false, "    Wybór: PgUp, PgDn, Home, End lub ↑, ↓, potwierdzenie ENTER, ESC - Menu    "},
  };
  for (const Case& c : cases) {
    Text t = statusLine(c.across, c.mainLevel);
    EXPECT_EQ(t.size(), 78u);
    EXPECT_EQ(toUtf8(t), c.utf8);
  }
}

TEST(Furniture, SubmenuLengthensShortItemsAndDrawsTheDropDown) {
  Scenario s;
  static Items seen;
  static int firstChoice = 0;
  s.start([](Pc& pc) -> EndProgram {
    runSubmenu(pc, "Dopisywanie,Usuwanie", SubmenuLayout::DropDown, [](Pc& p, const Items& items, int choice) {
      seen = items;
      firstChoice = choice;
      p.waitKey();
    });
  });
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "Dopisywanie");
  EXPECT_EQ(seen[1], "Usuwanie   ");
  EXPECT_EQ(firstChoice, 1);
  EXPECT_EQ(s.text(4, 54, 64), "Dopisywanie");
  EXPECT_EQ(s.text(5, 54, 64), "Usuwanie   ");
  EXPECT_TRUE(s.coloured(5, 54, 54, 14, 9));
  EXPECT_TRUE(s.coloured(5, 55, 64, 15, 9));
}

TEST(Furniture, WaitKeyOrEscapeReturnsKeysAndRestartsOnEscape) {
  Scenario s;
  static Key got;
  s.start([](Pc& pc) -> EndProgram {
    try {
      got = waitKeyOrEscape(pc);
      waitKeyOrEscape(pc);
    } catch (const Restart&) {
      got = keys::Esc;
      pc.waitKey();
    }
    return {};
  });
  s.press(keys::F2);
  EXPECT_EQ(got, keys::F2);
  s.press(keys::Esc);
  EXPECT_EQ(got, keys::Esc);
}

}  // namespace
}  // namespace lk
