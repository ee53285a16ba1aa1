// The real trainer in a real pseudo-terminal, with data files full of control bytes and escape
// sequences: the screen shows them as the PC's pictures, and the bytes that go to the terminal hold
// nothing but what curses itself sends.
#include <gtest/gtest.h>

#include <string>

#include "TrainerInTerminal.h"
#include "UnsafeOutput.h"
#include "platform/Text.h"

namespace lk::reliability {
namespace {

constexpr std::string_view kRight = "\x1b[C";
constexpr std::string_view kEnter = "\r";
constexpr std::string_view kEsc = "\x1b";

const std::string kTitleGrab = "\x1b]0;pwned\x07";

// Every byte a rules line can show: all but CR (it ends the line), 26 (it ends the data) and the two
// emphasis markers. In lines of 63, so that no line starts with "*".
std::string everyShowableByte() {
  std::string bytes;
  for (int c = 0; c < 256; ++c)
    if (c != '\r' && c != 26 && c != '"' && c != '@') bytes += static_cast<char>(c);
  return bytes;
}

std::string glyphs(std::string_view codes) {
  std::string out;
  for (char c : codes) appendUtf8(out, cp::kGlyph[static_cast<unsigned char>(c)]);
  return out;
}

class HostileFilesInATerminal : public TrainerInTerminal {
 protected:
  HostileFilesInATerminal() : TrainerInTerminal("/tmp/lk-hostile-XXXXXX") {}
  void SetUp() override {
    TrainerInTerminal::SetUp();
    if (HasFatalFailure()) return;
    const std::string all = everyShowableByte();
    rules_ = "A" + kTitleGrab + "B\x1b[2J\x1b[?1049l\x1bP+q\x1b\\C\r\n*\r\n";
    for (std::size_t i = 0; i < all.size(); i += 63) rules_ += all.substr(i, 63) + "\r\n";
    rules_ += "*\r\n";
    test_ = "1,\"@\"\r\n1,\"u" + kTitleGrab + "\x1b[31m u\"\r\n1,\"*\"\r\n";
    write("TEST.TXT", test_);
    write("RAPORT", "1\r\n");
    write("ZASADY.TXT", rules_);
  }

  std::string rules_, test_;
};

TEST_F(HostileFilesInATerminal, EscapeSequencesInTheDataAreShownAndNeverSent) {
  VtHarness& t = start();
  t.sendKeys(kRight);
  t.waitQuiet(kQuiet);
  t.sendKeys(kEnter);
  ASSERT_TRUE(t.waitForTextAnywhere("ZASADY PISOWNI", kWait)) << t.screenText();
  t.waitQuiet(kQuiet);
  EXPECT_EQ(t.text(3, 2, 32), "A←]0;pwned•B←[2J←[?1049l←P+q←\\C");

  t.sendKeys("x");  // the page with every code
  ASSERT_TRUE(t.waitFor([&] { return t.text(2, 69, 78) == "Strona  2 "; }, kWait)) << t.screenText();
  t.waitQuiet(kQuiet);
  const std::string all = everyShowableByte();
  for (std::size_t i = 0, row = 3; i < all.size(); i += 63, ++row) {
    const std::string codes = all.substr(i, 63);
    EXPECT_EQ(t.text(static_cast<int>(row), 2, 64), glyphs(codes)) << "row " << row;
  }

  t.sendKeys(kEsc);
  ASSERT_TRUE(t.waitFor([&] { return inMainMenu(); }, kWait)) << t.screenText();
  t.waitQuiet(kQuiet);
  t.sendKeys(kEnter);  // " Wybór testu "
  t.waitQuiet(kQuiet);
  t.sendKeys(kEnter);  // u/ó
  t.waitQuiet(kQuiet);
  t.sendKeys("1\r");
  ASSERT_TRUE(t.waitForTextAnywhere("_←]0;pwned•←[31m _", kWait)) << t.screenText();
  t.waitQuiet(kQuiet);
  t.sendKeys(kEsc);
  ASSERT_TRUE(t.waitFor([&] { return inMainMenu(); }, kWait)) << t.screenText();
  t.waitQuiet(kQuiet);
  t.sendKeys(kEsc);
  ASSERT_TRUE(t.waitForTextAnywhere("Wyjście", kWait)) << t.screenText();
  t.waitQuiet(kQuiet);
  t.sendKeys("w");
  ASSERT_TRUE(t.waitExit(kWait));
  EXPECT_EQ(t.exitCode(), 0);

  EXPECT_EQ(t.rawOutput().find("\x1b]"), std::string::npos) << "an operating system command reached the terminal";
  EXPECT_EQ(t.rawOutput().find("pwned\x07"), std::string::npos);
  EXPECT_EQ(t.rawOutput().find("\x1bP"), std::string::npos);
  const auto unsafe = unsafeOutput(t.rawOutput());
  EXPECT_FALSE(unsafe.has_value()) << *unsafe;
  EXPECT_EQ(read("ZASADY.TXT"), rules_);
  EXPECT_EQ(read("TEST.TXT"), test_);
}

// The scanner itself tells the output of curses from what a data file could smuggle in.
TEST(UnsafeOutput, TellsCursesOutputFromSmuggledControls) {
  EXPECT_FALSE(unsafeOutput("\x1b[?1049h\x1b[1;1H\x1b[38;5;15mżółw \xe2\x94\x80\x1b(B\x1b[m\x1b[2 q\r\n"));
  EXPECT_TRUE(unsafeOutput("\x1b]0;pwned\x07"));
  EXPECT_TRUE(unsafeOutput("text\x07"));
  EXPECT_TRUE(unsafeOutput("\x1bP+q\x1b\\"));
  // clang-format off
  EXPECT_TRUE(unsafeOutput("\xc2\x9b" "2J"));  // C1 CSI as UTF-8
  EXPECT_TRUE(unsafeOutput("\x9b" "2J"));      // C1 CSI as a raw byte
  // clang-format on
  EXPECT_TRUE(unsafeOutput("\x1b[2"));
}

}  // namespace
}  // namespace lk::reliability
