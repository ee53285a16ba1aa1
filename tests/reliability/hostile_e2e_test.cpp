// The real trainer in a real pseudo-terminal, with data files full of control bytes and escape
// sequences: the screen shows them as the PC's pictures, and the bytes that go to the terminal hold
// nothing but what curses itself sends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "RawTerminal.h"
#include "platform/Text.h"

namespace lk::reliability {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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

class HostileFilesInATerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lk-hostile-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    const std::string all = everyShowableByte();
    rules_ = "A" + kTitleGrab + "B\x1b[2J\x1b[?1049l\x1bP+q\x1b\\C\r\n*\r\n";
    for (std::size_t i = 0; i < all.size(); i += 63) rules_ += all.substr(i, 63) + "\r\n";
    rules_ += "*\r\n";
    test_ = "1,\"@\"\r\n1,\"u" + kTitleGrab + "\x1b[31m u\"\r\n1,\"*\"\r\n";
    write("TEST.TXT", test_);
    write("RAPORT", "1\r\n");
    write("ZASADY.TXT", rules_);
  }
  void TearDown() override {
    term_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(fs::path(dir_) / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) {
    std::ifstream in(fs::path(dir_) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  bool inMainMenu() const {
    return term_->text(1, 31, 47) == "TEST Z LEKSOTRONU" && term_->text(23, 6, 11) == "Wybór:" &&
           term_->text(13, 27, 33) != "Wyjście";
  }
  RawTerminal& start() {
    RawLaunch l;
    l.program = LK_BINARY_DIR "/leksotron";
    l.workdir = dir_;
    l.env = {{"SHELL", "/bin/sh"}, {"HOME", dir_}, {"XDG_STATE_HOME", dir_}};
    term_ = std::make_unique<RawTerminal>(l);
    RawTerminal& t = *term_;
    EXPECT_TRUE(t.waitFor([&] { return inMainMenu() || t.text(16, 50, 56) == "(ENTER)"; })) << t.screenText();
    if (!inMainMenu()) t.send(kEnter);
    EXPECT_TRUE(t.waitFor([&] { return inMainMenu(); })) << t.screenText();
    t.waitQuiet();
    return t;
  }

  std::string dir_, rules_, test_;
  std::unique_ptr<RawTerminal> term_;
};

TEST_F(HostileFilesInATerminal, EscapeSequencesInTheDataAreShownAndNeverSent) {
  RawTerminal& t = start();
  t.send(kRight);
  t.waitQuiet();
  t.send(kEnter);
  ASSERT_TRUE(t.waitForText("ZASADY PISOWNI")) << t.screenText();
  t.waitQuiet();
  EXPECT_EQ(t.text(3, 2, 32), "A←]0;pwned•B←[2J←[?1049l←P+q←\\C");

  t.send("x");  // the page with every code
  ASSERT_TRUE(t.waitFor([&] { return t.text(2, 69, 78) == "Strona  2 "; })) << t.screenText();
  t.waitQuiet();
  const std::string all = everyShowableByte();
  for (std::size_t i = 0, row = 3; i < all.size(); i += 63, ++row) {
    const std::string codes = all.substr(i, 63);
    EXPECT_EQ(t.text(static_cast<int>(row), 2, 64), glyphs(codes)) << "row " << row;
  }

  t.send(kEsc);
  ASSERT_TRUE(t.waitFor([&] { return inMainMenu(); })) << t.screenText();
  t.waitQuiet();
  t.send(kEnter);  // " Wybór testu "
  t.waitQuiet();
  t.send(kEnter);  // u/ó
  t.waitQuiet();
  t.send("1\r");
  ASSERT_TRUE(t.waitForText("_←]0;pwned•←[31m _")) << t.screenText();
  t.waitQuiet();
  t.send(kEsc);
  ASSERT_TRUE(t.waitFor([&] { return inMainMenu(); })) << t.screenText();
  t.waitQuiet();
  t.send(kEsc);
  ASSERT_TRUE(t.waitForText("Wyjście")) << t.screenText();
  t.waitQuiet();
  t.send("w");
  ASSERT_TRUE(t.waitExit());
  EXPECT_EQ(t.exitCode(), 0);

  EXPECT_EQ(t.raw().find("\x1b]"), std::string::npos) << "an operating system command reached the terminal";
  EXPECT_EQ(t.raw().find("pwned\x07"), std::string::npos);
  EXPECT_EQ(t.raw().find("\x1bP"), std::string::npos);
  const auto unsafe = unsafeOutput(t.raw());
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
  EXPECT_TRUE(unsafeOutput("\xc2\x9b" "2J"));  // C1 CSI as UTF-8
  EXPECT_TRUE(unsafeOutput("\x9b" "2J"));      // C1 CSI as a raw byte
  EXPECT_TRUE(unsafeOutput("\x1b[2"));
}

}  // namespace
}  // namespace lk::reliability
