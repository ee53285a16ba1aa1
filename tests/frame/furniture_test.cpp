// The shared furniture drawn on a real screen value: boxes, shadows, frames, items, the status line
// instances and the submenu's item lengthening.
#include <gtest/gtest.h>

#include "frame/Furniture.h"
#include "frame/Restart.h"
#include "platform/testkit/Scenario.h"

namespace lk {
namespace {

// Runs a drawing on a light grey screen and stops at a key wait.
void draw(Scenario& s, std::function<void(Pc&)> paint) {
  s.start([paint](Pc& pc) {
    pc.screen.setColours(7, 7);
    pc.screen.clearScreen();
    paint(pc);
    pc.waitKey();
    return EndProgram{};
  });
}

TEST(Furniture, MessageBoxIsRedWithAShadow) {
  Scenario s;
  draw(s, [](Pc& pc) { drawMessageBox(pc.screen, 12, 25); });
  EXPECT_EQ(s.screen().codes(12, 25, 25) + s.screen().codes(12, 56, 56), chr(218) + chr(191));
  EXPECT_EQ(s.screen().codes(16, 26, 55), repeatChar(30, 196));
  for (int r = 12; r <= 16; ++r) EXPECT_TRUE(s.coloured(r, 25, 56, 15, 4)) << r;
  EXPECT_TRUE(s.coloured(12, 57, 58, 7, 7));  // no shadow beside the top row
  for (int r = 13; r <= 16; ++r) EXPECT_TRUE(s.coloured(r, 57, 58, 0, 0)) << r;
  EXPECT_TRUE(s.coloured(17, 27, 58, 0, 0));
  EXPECT_TRUE(s.coloured(17, 26, 26, 7, 7));
  EXPECT_EQ(s.screen().foreground(), 15);
  EXPECT_EQ(s.screen().background(), 4);
  // Drawing is silent: the screens sound the error beep themselves.
  EXPECT_TRUE(s.frequencies().empty());
}

TEST(Furniture, WindowFrameFillsItsRowsAndShowsTheTitleInYellow) {
  Scenario s;
  draw(s, [](Pc& pc) { drawWindowFrame(pc.screen, 2, 19, " Test nr.: "); });
  EXPECT_EQ(s.screen().codes(2, 2, 4), chr(201) + repeatChar(2, 205));
  EXPECT_EQ(s.text(2, 5, 15), " Test nr.: ");
  EXPECT_TRUE(s.coloured(2, 5, 15, 14, 9));
  EXPECT_EQ(s.screen().codes(2, 16, 78), repeatChar(62, 205) + chr(187));
  for (int r = 3; r <= 21; ++r) EXPECT_TRUE(s.coloured(r, 2, 78, 15, 9)) << r;
  EXPECT_EQ(s.screen().codes(22, 2, 78), chr(200) + repeatChar(75, 205) + chr(188));
  EXPECT_TRUE(s.coloured(23, 2, 78, 7, 7));
  EXPECT_TRUE(s.coloured(10, 1, 1, 7, 7));
  EXPECT_TRUE(s.coloured(10, 79, 79, 7, 7));
}

TEST(Furniture, RedrawingTheFrameWipesALabelOnIt) {
  Scenario s;
  draw(s, [](Pc& pc) {
    drawWindowFrame(pc.screen, 3, 18, "");
    pc.screen.setCursor(22, 61);
    pc.screen.writeText(" label ");
    drawWindowFrame(pc.screen, 3, 18, "");
  });
  EXPECT_EQ(s.screen().codes(22, 3, 77), repeatChar(75, 205));
  EXPECT_EQ(s.screen().codes(3, 3, 77), repeatChar(75, 205));
}

TEST(Furniture, MenuItemHasAYellowFirstLetterAndAHighlightWithItsBlanks) {
  Scenario s;
  draw(s, [](Pc& pc) {
    Items items = splitItems("Wyjście    ,OS Shell   "_mz);
    drawMenuItem(pc.screen, items, 1, 27, 13);
    highlightMenuItem(pc.screen, items, 2, 45, 13);
    pc.screen.writeText("x");  // no colour change: white on blue
  });
  EXPECT_TRUE(s.coloured(13, 27, 27, 14, 9));
  EXPECT_TRUE(s.coloured(13, 28, 37, 15, 9));
  EXPECT_EQ(s.text(13, 45, 55), "OS Shell   ");
  EXPECT_TRUE(s.coloured(13, 45, 55, 0, 7));
  EXPECT_TRUE(s.coloured(13, 56, 56, 15, 9));
  EXPECT_TRUE(s.frequencies().empty());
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
