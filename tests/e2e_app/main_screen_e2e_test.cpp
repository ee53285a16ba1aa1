// The main screen of the real trainer, read back through a terminal emulator: every text at its
// place, the colours of the title frame, the bar, the highlight and the status line, the blinking
// help label, the Aktualizacja preview, and a Polish letter typed in UTF-8 beeping like any other.
#include "AppRig.h"

namespace lk::e2e {
namespace {

using capture::Burst;
using capture::pcFrequency;
using capture::unitsToSamples;

class MainScreenInATerminal : public AppRig {};

TEST_F(MainScreenInATerminal, DrawnCellForCellWithItsColours) {
  writeEmptyData();
  VtHarness& vt = launchCapturing();
  passTitle();

  EXPECT_EQ(screenDifferences(expectedMainScreen()), "");
  EXPECT_EQ(vt.text(1, 31, 47), "TEST Z LEKSOTRONU");
  EXPECT_EQ(vt.text(3, 76, 78), "LKS");
  EXPECT_EQ(vt.text(2, 4, 16), " Wybór testu ");
  EXPECT_EQ(vt.text(2, 29, 44), " Zasady pisowni ");
  EXPECT_EQ(vt.text(2, 54, 67), " Aktualizacja ");
  EXPECT_EQ(vt.text(2, 69, 77), "F1 - help");
  EXPECT_EQ(vt.text(23, 2, 79), kMainStatusLine);

  // The title frame light grey on blue, its texts white on blue.
  EXPECT_TRUE(coloured(1, 1, 30, 7, 1));
  EXPECT_TRUE(coloured(1, 48, 80, 7, 1));
  EXPECT_TRUE(coloured(2, 1, 3, 7, 1));
  EXPECT_TRUE(coloured(2, 80, 80, 7, 1));
  EXPECT_TRUE(coloured(3, 1, 75, 7, 1));
  EXPECT_TRUE(coloured(3, 79, 80, 7, 1));
  EXPECT_TRUE(coloured(1, 31, 47, 15, 1));
  EXPECT_TRUE(coloured(3, 76, 78, 15, 1));
  // Item 1 highlighted black on light grey, the others white on blue after a yellow first character.
  EXPECT_EQ(highlightedItem(), 1);
  EXPECT_TRUE(highlighted(2, 4, 16));
  EXPECT_TRUE(coloured(2, 29, 29, 14, 1));
  EXPECT_TRUE(coloured(2, 30, 44, 15, 1));
  EXPECT_TRUE(coloured(2, 54, 54, 14, 1));
  EXPECT_TRUE(coloured(2, 55, 67, 15, 1));
  // "F1 - help" blinking white on blue; nothing else on the bar blinks.
  EXPECT_TRUE(coloured(2, 69, 77, 15, 1));
  for (int c = 69; c <= 77; ++c) EXPECT_TRUE(vt.blink(2, c)) << "column " << c;
  for (int c : {5, 30, 55, 68, 78}) EXPECT_FALSE(vt.blink(2, c)) << "column " << c;
  EXPECT_FALSE(vt.blink(1, 31));
  // The status line white on blue on the light grey work area.
  EXPECT_TRUE(coloured(23, 2, 79, 15, 1));
  EXPECT_FALSE(vt.blink(23, 2));
  EXPECT_EQ(vt.cgaBackground(23, 1), 7);
  EXPECT_EQ(vt.cgaBackground(23, 80), 7);
  for (int r : {4, 12, 22, 24, 25}) EXPECT_TRUE(coloured(r, 1, 80, 7, 7)) << "row " << r;
  EXPECT_FALSE(vt.cursorVisible());
}

TEST_F(MainScreenInATerminal, PolishLetterBeepsLikeAnyLetterAndEndShowsThePreview) {
  writeEmptyData();
  VtHarness& vt = launchCapturing();
  passTitle();
  // The title's two tones and the click of the first highlight.
  ASSERT_EQ(waitForBursts(3).size(), 3u);

  vt.sendText("a");
  ASSERT_EQ(waitForBursts(4).size(), 4u) << "no beep for «a»";
  EXPECT_EQ(highlightedItem(), 1);
  // «ż» arrives as two UTF-8 bytes and is one key: one beep, the highlight stays.
  vt.sendText("ż");
  ASSERT_EQ(waitForBursts(5).size(), 5u) << "no beep for «ż»";
  vt.waitQuiet();
  EXPECT_EQ(highlightedItem(), 1);
  EXPECT_EQ(screenDifferences(expectedMainScreen()), "");

  // End: item 3 with the preview hanging from the title frame.
  vt.sendKeys(key::End);
  ASSERT_TRUE(vt.waitFor([&] { return highlightedItem() == 3 && vt.text(5, 54, 61) == "Usuwanie"; }))
      << vt.screenText();
  vt.waitQuiet();
  EXPECT_EQ(vt.text(3, 52, 66), "╦" + repeated(13, "═") + "╦");
  EXPECT_EQ(vt.text(4, 52, 66), "║ Dopisywanie ║");
  EXPECT_EQ(vt.text(5, 52, 66), "║ Usuwanie    ║");
  EXPECT_EQ(vt.text(6, 52, 66), "╚" + repeated(13, "═") + "╝");
  EXPECT_EQ(vt.text(3, 51, 51), "═");  // the title frame goes on on both sides
  EXPECT_EQ(vt.text(3, 67, 67), "═");
  EXPECT_TRUE(coloured(3, 51, 67, 7, 1));
  for (int r : {4, 5}) {
    EXPECT_TRUE(coloured(r, 52, 53, 7, 1)) << "row " << r;
    EXPECT_TRUE(coloured(r, 65, 66, 7, 1)) << "row " << r;
  }
  EXPECT_TRUE(coloured(6, 52, 66, 7, 1));
  EXPECT_TRUE(coloured(4, 54, 64, 15, 1));
  EXPECT_TRUE(coloured(5, 54, 61, 15, 1));
  for (int r : {4, 5, 6}) {  // the work area on both sides and below
    EXPECT_TRUE(coloured(r, 51, 51, 7, 7)) << "row " << r;
    EXPECT_TRUE(coloured(r, 67, 67, 7, 7)) << "row " << r;
  }
  EXPECT_TRUE(coloured(7, 50, 68, 7, 7));
  EXPECT_TRUE(highlighted(2, 54, 67));
  EXPECT_TRUE(coloured(2, 4, 4, 14, 1));
  EXPECT_TRUE(coloured(2, 5, 16, 15, 1));
  ASSERT_EQ(waitForBursts(6).size(), 6u) << "no click for End";

  // Home: item 1 again, the preview gone and the frame's bottom line whole.
  vt.sendKeys(key::Home);
  ASSERT_TRUE(vt.waitFor([&] { return highlightedItem() == 1 && vt.text(5, 54, 61) != "Usuwanie"; }))
      << vt.screenText();
  vt.waitQuiet();
  EXPECT_EQ(screenDifferences(expectedMainScreen()), "");
  EXPECT_TRUE(coloured(3, 51, 67, 7, 1));
  for (int r : {4, 5, 6}) EXPECT_TRUE(coloured(r, 51, 67, 7, 7)) << "row " << r;

  const std::vector<Burst> heard = waitForBursts(7);
  ASSERT_EQ(heard.size(), 7u);
  struct Expected {
    const char* what;
    double hz;
    double units;
  };
  // 1 tick = 32 units; the click's 0.2 tick is 6.4 units, held in whole units.
  const Expected expected[] = {
      {"title ENTER", 500, 32}, {"title raised", 1000, 32}, {"first highlight", 1900, 6},
      {"«a»", 500, 32},         {"«ż»", 500, 32},           {"End", 1900, 6},
      {"Home", 1900, 6},
  };
  for (std::size_t i = 0; i < heard.size(); ++i) {
    const Burst& b = heard[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(std::string(e.what) + ": " + describe(b));
    EXPECT_NEAR(b.frequency, pcFrequency(e.hz), pcFrequency(e.hz) * 0.6 / static_cast<double>(b.length));
    EXPECT_NEAR(static_cast<double>(b.length), unitsToSamples(e.units), 2.0);
    EXPECT_TRUE(b.startsHigh);
  }
}

}  // namespace
}  // namespace lk::e2e
