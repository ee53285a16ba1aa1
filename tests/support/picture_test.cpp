// The screen pictures themselves: what they match, what they refuse, and what a failure says.
#include <gtest/gtest.h>

#include "support/ScreenPicture.h"

namespace lk {
namespace {

// A small red box with a word in it, on a light grey screen, and a blinking blank beside it.
Screen boxWithWord() {
  Screen s;
  s.setColours(7, 7);
  s.clearScreen();
  s.setColours(15, 4);
  s.setCursor(2, 3);
  s.writeText("\xDA\xC4\xC4\xC4\xC4\xBF");  // ┌────┐
  s.setCursor(3, 3);
  s.writeText(std::string("\xB3", 1) + "ok" + std::string(2, '\0') + "\xB3");
  s.setCursor(4, 3);
  s.writeText("\xC0\xC4\xC4\xC4\xC4\xD9");
  s.setColours(31, 9);
  s.setCursor(3, 10);
  s.writeText(" ");
  return s;
}

TEST(Picture, MatchesTextAndColoursCellForCell) {
  EXPECT_TRUE(shows(boxWithWord(), {2, 2}, R"(
 ┌────┐
 │ok  │
 └────┘)",
                    R"(
.RRRRRR...
.RRRRRR.B.
.RRRRRR...)"));
}

TEST(Picture, ABlankStandsForCodeZeroAndForASpace) {
  // Row 3 holds code 0 inside the box and beside it, and a space at column 10: all blanks on the screen.
  EXPECT_TRUE(shows(boxWithWord(), {3, 6}, "  │  ", "RRR.B"));
  EXPECT_FALSE(shows(boxWithWord(), {3, 6}, "  │ x"));
}

TEST(Picture, AShortTextRowMeansBlanksAfterIt) {
  EXPECT_TRUE(shows(boxWithWord(), {4, 8}, "┘\n   "));
  EXPECT_FALSE(shows(boxWithWord(), {2, 7}, "─\n   "));  // the corner stands where the row says blank
}

TEST(Picture, AnEmptyLastLineIsABlankRow) {
  EXPECT_TRUE(shows(boxWithWord(), {4, 3}, "└────┘\n"));
  EXPECT_FALSE(shows(boxWithWord(), {3, 3}, "│ok  │\n"));
}

TEST(Picture, ABlankLetterLeavesTheColoursUnchecked) {
  EXPECT_TRUE(shows(boxWithWord(), {3, 8}, "", "R   "));
  EXPECT_FALSE(shows(boxWithWord(), {3, 8}, "", "R  B"));
  // So does a colour row shorter than the text: only the cells it names are checked.
  EXPECT_TRUE(shows(boxWithWord(), {3, 8}, "│ ", "R"));
  EXPECT_FALSE(shows(boxWithWord(), {3, 8}, "│ ", "."));
}

TEST(Picture, BlinkingAndTheBrightBackgroundsAreTold) {
  const Legend steady = {{'w', 15, 9}};
  const Legend blinking = {{'b', 31, 1}};  // background 1 and 9 both show blue
  EXPECT_FALSE(shows(boxWithWord(), {3, 10}, "", "w", steady));
  EXPECT_TRUE(shows(boxWithWord(), {3, 10}, "", "b", blinking));
}

TEST(Picture, AFailureShowsTheRowsAndMarksTheCells) {
  const std::string report = picture::compare(boxWithWord(), {3, 3}, "│no  │", "RRRR.R", kInks);
  EXPECT_EQ(report,
            "the screen differs from the picture at 3, 3 (rows 3..3, columns 3..8):\n"
            "  row 3, text\n"
            "    want: │no  │\n"
            "    show: │ok  │\n"
            "           ^^\n"
            "  row 3, colours\n"
            "    want: RRRR.R\n"
            "    show: RRRRRR\n"
            "              ^\n"
            "  legend: . 7 on 7; f 7 on 9; W 15 on 9; Y 14 on 9; h 0 on 7; B 31 on 9; R 15 on 4; E 31 on 4;"
            " # 0 on 0; G 15 on 10\n");
}

TEST(Picture, APairWithoutALetterIsNamed) {
  const Legend greyOnly = {{'.', 7, 7}};
  const std::string report = picture::compare(boxWithWord(), {3, 9}, "", "..", greyOnly);
  EXPECT_NE(report.find("    show: .?\n"), std::string::npos) << report;
  EXPECT_NE(report.find("? 31 on 1"), std::string::npos) << report;
}

TEST(Picture, APictureThatCannotBeComparedSaysWhy) {
  const Screen s = boxWithWord();
  EXPECT_EQ(picture::compare(s, {1, 1}, "", "", kInks), "the picture is empty\n");
  EXPECT_EQ(picture::compare(s, {1, 1}, "ab\ncd", "..", kInks), "the picture has 2 text rows but 1 colour rows\n");
  EXPECT_EQ(picture::compare(s, {1, 1}, "", ".x", kInks), "colour row 1 uses \"x\", which the legend lacks\n");
  EXPECT_EQ(picture::compare(s, {25, 79}, "abc", "", kInks),
            "the picture of 1 rows by 3 columns at 25, 79 does not fit the screen\n");
}

TEST(Picture, CaptureGivesBlocksThatCompareEqual) {
  const Screen s = boxWithWord();
  const picture::Blocks b = picture::capture(s, {2, 2}, 3, 10, kInks);
  EXPECT_EQ(b.text, "\n ┌────┐   \n │ok  │   \n └────┘   ");
  EXPECT_EQ(b.colours, "\n.RRRRRR...\n.RRRRRR.B.\n.RRRRRR...");
}

}  // namespace
}  // namespace lk
