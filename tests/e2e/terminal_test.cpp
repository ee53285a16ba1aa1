// The real terminal backend, seen from a terminal emulator: the probe program shows known content
// and echoes its keys; the tests read the cells back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vterm.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "harness/TrainerRig.h"
#include "harness/VtHarness.h"
#include "platform/Text.h"

namespace lk::e2e {
namespace {

using namespace std::chrono_literals;

std::string glyphsOf(std::initializer_list<int> codes) {
  std::string out;
  for (int c : codes) lk::appendUtf8(out, lk::cp::kGlyph[static_cast<std::size_t>(c)]);
  return out;
}

std::string glyphRange(int from, int to) {
  std::string out;
  for (int c = from; c <= to; ++c) lk::appendUtf8(out, lk::cp::kGlyph[static_cast<std::size_t>(c)]);
  return out;
}

class ProbeTest : public TrainerRig {
 protected:
  ProbeTest() : TrainerRig("/tmp/lk-e2e-XXXXXX") {}

  VtHarness& start(std::vector<std::string> args = {},
                   std::vector<std::pair<std::string, std::string>> env = {}) {
    Launch l;
    l.program = LK_SCREEN_PROBE;
    l.args = std::move(args);
    l.env = std::move(env);
    launch(std::move(l));
    EXPECT_TRUE(vt_->waitForText(1, 1, "Próba:")) << vt_->screenText();
    EXPECT_TRUE(vt_->waitQuiet());
    return *vt_;
  }

  // Presses a key and waits for the probe to report it; returns what it reported.
  std::string press(std::string_view bytes) {
    int before = keyCount();
    vt_->sendKeys(bytes);
    vt_->waitFor([&] { return keyCount() > before; }, 3s);
    vt_->waitQuiet(50ms);
    return lastKey();
  }
  int keyCount() const {
    std::string t = vt_->text(20, 1, 20);
    return t.rfind("keys: ", 0) == 0 ? std::atoi(t.c_str() + 6) : -1;
  }
  std::string lastKey() const {
    std::string t = vt_->text(21, 7, 12);
    return t.substr(0, t.find(' '));
  }
};

TEST_F(ProbeTest, ShowsEveryCodeAsItsGlyphInItsColours) {
  VtHarness& vt = start();
  EXPECT_EQ(vt.text(1, 1, 26), "Próba: ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ");
  for (int col : {1, 9, 26}) {
    EXPECT_EQ(vt.cgaForeground(1, col), 15) << col;
    EXPECT_EQ(vt.cgaBackground(1, col), 1) << col;  // background 9 shows as 1, blue
  }
  // Code 0 and the control codes are pictures, never control bytes: the row stays intact.
  std::string controls = glyphRange(0, 31) + glyphsOf({127});
  EXPECT_EQ(vt.text(2, 1, 33), controls);
  EXPECT_EQ(vt.text(3, 1, 19), glyphsOf({218, 196, 191, 179, 192, 217, 201, 205, 187, 186, 200, 188, 203, 204,
                                         185, 176, 177, 178, 219}));
  EXPECT_EQ(vt.text(7, 1, 80) + vt.text(8, 1, 48), glyphRange(128, 255));
  EXPECT_EQ(vt.text(25, 80, 80), "Z");
  EXPECT_EQ(vt.cgaForeground(25, 80), 14);

  EXPECT_TRUE(vt.blink(4, 1));
  EXPECT_EQ(vt.cgaForeground(4, 1), 15);
  EXPECT_EQ(vt.cgaBackground(4, 1), 4);
  EXPECT_FALSE(vt.blink(4, 3));
  EXPECT_EQ(vt.cgaForeground(4, 3), 14);
  EXPECT_EQ(vt.cgaBackground(4, 3), 1);
  for (int f = 0; f < 16; ++f) {
    EXPECT_EQ(vt.cgaForeground(5, f + 1), f) << "foreground " << f;
    EXPECT_FALSE(vt.bold(5, f + 1)) << "bright colours come from the palette, not from bold";
  }
  for (int b = 0; b < 16; ++b) EXPECT_EQ(vt.cgaBackground(6, b + 1), b & 7) << "background " << b;

  EXPECT_EQ(vt.cursor(), std::make_pair(10, 5));
  EXPECT_TRUE(vt.cursorVisible());
  EXPECT_EQ(vt.cursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
}

// A terminal of 8 colours shows the bright foregrounds as bold; one without colours still shows
// every glyph.
TEST_F(ProbeTest, FewerColoursFallBackToBold) {
  VtHarness& vt = start({}, {{"TERM", "xterm"}});
  for (int f = 8; f < 16; ++f) {
    EXPECT_TRUE(vt.bold(5, f + 1)) << "foreground " << f;
    EXPECT_FALSE(vt.bold(5, f - 7)) << "foreground " << f - 8;
  }
  EXPECT_EQ(vt.cgaForeground(5, 13), 4) << "12 is bold red";
  EXPECT_EQ(vt.cgaForeground(5, 10), 1) << "9 is bold blue";
  EXPECT_EQ(vt.cgaBackground(1, 1), 1);
  EXPECT_TRUE(vt.blink(4, 1));
}

TEST_F(ProbeTest, ATerminalWithoutColoursShowsTheGlyphs) {
  VtHarness& vt = start({}, {{"TERM", "vt220"}});
  EXPECT_EQ(vt.text(1, 1, 26), "Próba: ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ");
  EXPECT_EQ(vt.text(3, 1, 3), glyphsOf({218, 196, 191}));
  EXPECT_EQ(press("ą"), "C134");
}

TEST_F(ProbeTest, RefusesATerminalItCannotDrive) {
  for (const char* term : {"dumb", "no-such-terminal"}) {
    Launch l;
    l.program = LK_SCREEN_PROBE;
    l.workdir = dir_;
    l.env = {{"TERM", term}};
    VtHarness vt(l);
    ASSERT_TRUE(vt.waitExit()) << term;
    EXPECT_EQ(vt.exitCode(), 1) << term;
    EXPECT_NE(vt.screenText().find("screen_probe: the terminal"), std::string::npos) << vt.screenText();
    EXPECT_TRUE(vt.lineMode()) << term;
  }
}

TEST_F(ProbeTest, DecodesKeysAsThePcGivesThem) {
  struct Case {
    std::string_view bytes;
    std::string_view expected;
  };
  static const Case kCases[] = {
      // Polish letters typed in UTF-8 become their Mazovia codes (ą is 261 in curses, as KEY_RIGHT).
      {"ą", "C134"},       {"ć", "C141"},      {"ę", "C145"},      {"ł", "C146"},
      {"ń", "C164"},       {"ó", "C162"},      {"ś", "C158"},      {"ź", "C166"},
      {"ż", "C167"},       {"Ą", "C143"},      {"Ż", "C161"},      {"Ę", "C144"},
      {"Ó", "C163"},       {"Ł", "C156"},      {"Ś", "C152"},      {"Ź", "C160"},
      {"Ć", "C149"},       {"Ń", "C165"},      {"a", "C97"},       {"Z", "C90"},
      {" ", "C32"},        {key::F1, "E59"},   {key::F2, "E60"},   {key::F3, "E61"},
      {"\x1b[[A", "E59"},  {"\x1b[[B", "E60"}, {"\x1b[[C", "E61"},  // the Linux console
      {"\x1b[11~", "E59"}, {key::Up, "E72"},   {key::Down, "E80"}, {key::Left, "E75"},
      {key::Right, "E77"}, {"\x1bOA", "E72"},  {"\x1bOD", "E75"},  // application cursor mode
      {key::Home, "E71"},  {"\x1bOH", "E71"},  {"\x1b[1~", "E71"}, {key::End, "E79"},
      {"\x1bOF", "E79"},   {"\x1b[4~", "E79"}, {key::PgUp, "E73"}, {key::PgDn, "E81"},
      {key::Enter, "C13"}, {"\n", "C13"},      {"\x1bOM", "C13"},  {key::Backspace, "C8"},
      {"\x08", "C8"},      {key::Esc, "C27"},  {key::Tab, "C9"},
  };
  start();
  for (const Case& c : kCases)
    EXPECT_EQ(press(c.bytes), c.expected) << "bytes " << ::testing::PrintToString(std::string(c.bytes));
}

TEST_F(ProbeTest, EscArrivesAtOnce) {
  VtHarness& vt = start();
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(press(key::Esc), "C27");
  // Not a timing of the program: ncurses' own default waits a whole second for a sequence.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 800ms) << vt.screenText();
}

TEST_F(ProbeTest, IgnoresCharactersWithoutACode) {
  VtHarness& vt = start();
  int before = keyCount();
  vt.sendText("€日a");
  ASSERT_TRUE(vt.waitForText(21, 1, "last: C97"));
  vt.waitQuiet(100ms);
  EXPECT_EQ(keyCount(), before + 1);
}

TEST_F(ProbeTest, CursorFollowsTheScreen) {
  VtHarness& vt = start();
  press("b");
  EXPECT_EQ(vt.cursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);
  press("u");
  EXPECT_EQ(vt.cursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  press("h");
  EXPECT_FALSE(vt.cursorVisible());
  press("s");
  EXPECT_TRUE(vt.cursorVisible());
  EXPECT_EQ(vt.cursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_TRUE(vt.cursorBlinking()) << "the PC cursor blinks, also after it was hidden";
  press("m");
  EXPECT_EQ(vt.cursor(), std::make_pair(12, 40));
}

TEST_F(ProbeTest, SmallTerminalShowsANoticeUntilEnlarged) {
  VtHarness& vt = start();
  vt.resize(20, 70);
  ASSERT_TRUE(vt.waitForTextAnywhere("Okno terminala jest za małe: potrzeba 80 x 25 znaków."))
      << vt.screenText();
  EXPECT_EQ(vt.screenText().find("Próba"), std::string::npos);
  // A key typed while the screen cannot be seen does nothing.
  vt.sendKeys("a");
  vt.waitQuiet(100ms);

  vt.resize(25, 80);
  ASSERT_TRUE(vt.waitForText(1, 1, "Próba: ąćęłńóśźż")) << vt.screenText();
  vt.waitQuiet();
  EXPECT_EQ(vt.cgaBackground(1, 1), 1);
  EXPECT_EQ(vt.text(3, 1, 3), glyphsOf({218, 196, 191}));
  EXPECT_EQ(vt.text(25, 80, 80), "Z");
  EXPECT_EQ(keyCount(), 0);
  EXPECT_EQ(vt.cursor(), std::make_pair(10, 5));
}

TEST_F(ProbeTest, LargerTerminalShowsTheScreenAtTheTopLeftOnBlack) {
  VtHarness& vt = start();
  vt.resize(30, 100);
  vt.waitQuiet(300ms);
  ASSERT_TRUE(vt.waitForText(1, 1, "Próba:"));
  EXPECT_EQ(vt.text(25, 80, 80), "Z");
  EXPECT_EQ(vt.text(1, 81, 100), std::string(20, ' '));
  EXPECT_EQ(vt.text(28), std::string(100, ' '));
  EXPECT_EQ(vt.cgaBackground(1, 90), 0);
  EXPECT_EQ(vt.cgaBackground(28, 10), 0);
}

struct EndCase {
  int signal;
  int exitCode;
};

class EndSignalTest : public ProbeTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndSignalTest, EndsWithTheTerminalRestored) {
  VtHarness& vt = start();
  ASSERT_TRUE(vt.altScreen());
  press("h");
  vt.kill(GetParam().signal);
  ASSERT_TRUE(vt.waitExit());
  EXPECT_EQ(vt.exitCode(), GetParam().exitCode);
  EXPECT_TRUE(vt.lineMode());
  EXPECT_FALSE(vt.altScreen());
  EXPECT_TRUE(vt.cursorVisible());
  EXPECT_EQ(vt.cursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK) << "the terminal's own cursor is back";
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignalTest,
                         ::testing::Values(EndCase{SIGTERM, 128 + SIGTERM}, EndCase{SIGHUP, 128 + SIGHUP},
                                           EndCase{SIGINT, 128 + SIGINT}));

TEST_F(ProbeTest, ClosingTheTerminalEndsTheProgram) {
  VtHarness& vt = start();
  vt.hangUp();
  ASSERT_TRUE(vt.waitExit());
  EXPECT_EQ(vt.exitCode(), 128 + SIGHUP);
}

// A sanitizer takes some crash signals itself: it reports and exits instead of dying of the signal.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

class CrashTest : public ProbeTest, public ::testing::WithParamInterface<int> {};

TEST_P(CrashTest, DiesOfTheSignalWithTheTerminalRestored) {
  VtHarness& vt = start();
  press("h");
  ASSERT_FALSE(vt.lineMode());
  vt.kill(GetParam());
  ASSERT_TRUE(vt.waitExit());
  if (kSanitized && vt.exitCode())
    EXPECT_NE(vt.exitCode(), 0);
  else
    EXPECT_EQ(vt.exitSignal(), GetParam());
  EXPECT_TRUE(vt.lineMode()) << "the terminal modes are back";
  EXPECT_FALSE(vt.altScreen());
  EXPECT_TRUE(vt.cursorVisible());
  EXPECT_EQ(vt.cursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashTest, ::testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT));

TEST_F(ProbeTest, UncaughtExceptionLeavesTheTerminalRestored) {
  VtHarness& vt = start();
  press("h");
  vt.sendKeys("t");
  ASSERT_TRUE(vt.waitExit());
  EXPECT_EQ(vt.exitSignal(), SIGABRT);
  EXPECT_TRUE(vt.lineMode());
  EXPECT_FALSE(vt.altScreen());
  EXPECT_TRUE(vt.cursorVisible());
}

TEST_F(ProbeTest, QuitRestoresTheTerminal) {
  VtHarness& vt = start();
  press("b");
  vt.sendKeys("q");
  ASSERT_TRUE(vt.waitExit());
  EXPECT_EQ(vt.exitCode(), 0);
  EXPECT_FALSE(vt.altScreen());
  EXPECT_TRUE(vt.cursorVisible());
  EXPECT_FALSE(vt.cursorBlinking()) << "the cursor style is reset";
}

TEST_F(ProbeTest, StderrNeverReachesTheScreen) {
  VtHarness& vt = start();
  press("e");
  vt.waitQuiet(100ms);
  EXPECT_EQ(vt.screenText().find("noise on stderr"), std::string::npos);
  std::ifstream log(dir_ + "/leksotron/stderr.log");
  std::stringstream content;
  content << log.rdbuf();
  EXPECT_NE(content.str().find("noise on stderr"), std::string::npos);
}

// CPU time is a property of the idle program, not a timing: it must not grow while nothing happens.
TEST_F(ProbeTest, IdleUsesNoCpu) {
  VtHarness& vt = start();
  long before = vt.cpuTicks();
  std::this_thread::sleep_for(1s);
  vt.pump();
  EXPECT_LE(vt.cpuTicks() - before, 2);
}

TEST_F(ProbeTest, WaitsWithADeadlineWithoutSpinning) {
  VtHarness& vt = start({"--tick"});
  ASSERT_TRUE(vt.waitFor([&] { return vt.text(22, 1, 7) == "ticks: "; }, 5s));
  long before = vt.cpuTicks();
  std::this_thread::sleep_for(1s);
  vt.pump();
  EXPECT_LE(vt.cpuTicks() - before, 3);
  // Under load two ticks may come in one read, so any count from 6 on shows the waits go on.
  auto ticks = [&] {
    std::string t = vt.text(22, 1, 12);
    return t.rfind("ticks: ", 0) == 0 ? std::atoi(t.c_str() + 7) : 0;
  };
  ASSERT_TRUE(vt.waitFor([&] { return ticks() >= 6; }, 5s)) << "the deadline wakes the wait";
}

TEST_F(ProbeTest, ShellRunsBelowTheBannerAndTheScreenComesBack) {
  std::string script = dir_ + "/interpreter";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nprintf 'inside\\n'\nprintf 'on stderr\\n' >&2\nread line\nprintf 'got %s\\n' "
           "\"$line\"\nsleep 0.2\n";
  }
  ::chmod(script.c_str(), 0755);
  VtHarness& vt = start({}, {{"COMSPEC", script}});
  vt.sendKeys("!");
  ASSERT_TRUE(vt.waitForText(4, 1, "on stderr")) << vt.screenText();
  EXPECT_EQ(vt.text(1, 1, 29), "TEST Z LEKSOTRONU - Dos Shell");
  EXPECT_EQ(vt.cgaBackground(1, 1), 1);
  EXPECT_EQ(vt.text(2, 1, 43), "   Wpisz EXIT w celu powrotu do programu   ");
  EXPECT_EQ(vt.text(3, 1, 6), "inside");
  EXPECT_TRUE(vt.altScreen());
  EXPECT_TRUE(vt.cursorVisible());
  // The terminal is in its normal mode: typed text is echoed and a line is read whole.
  vt.sendKeys("abc\r");
  ASSERT_TRUE(vt.waitForText(6, 1, "got abc")) << vt.screenText();
  EXPECT_EQ(vt.text(5, 1, 3), "abc");

  ASSERT_TRUE(vt.waitForText(1, 1, "Próba:")) << vt.screenText();
  vt.waitQuiet();
  EXPECT_EQ(vt.text(3, 1, 3), glyphsOf({218, 196, 191}));
  EXPECT_EQ(vt.text(4, 1, 12), "B Y         ") << "the interpreter's output is gone";
  EXPECT_EQ(vt.cgaBackground(1, 1), 1);
  EXPECT_EQ(vt.cursor(), std::make_pair(10, 5));
  // Keys are read as before.
  EXPECT_EQ(press("ż"), "C167");
  EXPECT_EQ(press(key::Up), "E72");
}

// ncurses believes the cells the screen did not change are still there: after the interpreter they
// must be drawn again all the same.
TEST_F(ProbeTest, ShellOutputIsClearedWhereTheScreenDidNotChange) {
  std::string script = dir_ + "/interpreter";
  {
    std::ofstream out(script);
    // The interpreter waits for a line so that its output is surely seen before the program redraws.
    out << "#!/bin/sh\nprintf 'XXXXXXXXXXXXXXXXXXXX\\n'\nprintf '\\033[15;1Hleft behind'\nread line\n";
  }
  ::chmod(script.c_str(), 0755);
  VtHarness& vt = start({}, {{"COMSPEC", script}});
  vt.sendKeys("$");
  ASSERT_TRUE(vt.waitForTextAnywhere("left behind")) << vt.screenText();
  vt.sendKeys("\r");
  ASSERT_TRUE(vt.waitFor([&] { return vt.screenText().find("left behind") == std::string::npos; }))
      << vt.screenText();
  vt.waitQuiet();
  EXPECT_EQ(vt.text(10), std::string(80, ' '));
  EXPECT_EQ(vt.text(15), std::string(80, ' '));
  EXPECT_EQ(vt.text(1, 1, 6), "Próba:");
  EXPECT_EQ(vt.cgaBackground(1, 1), 1);
}

}  // namespace
}  // namespace lk::e2e
