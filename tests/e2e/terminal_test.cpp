// The real terminal backend, seen from a terminal emulator: the probe program shows known content
// and echoes its keys; the tests read the cells back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vterm.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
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

// What the probe's rows of codes must look like: the PC's pictures for the control codes, the box
// drawing codes, and the Mazovia code page above 127 (255 is a no-break space).
constexpr std::string_view kControlGlyphs = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂";  // 0..31, 127
constexpr std::string_view kBoxGlyphs = "┌─┐│└┘╔═╗║╚╝╦╠╣░▒▓█";
constexpr std::string_view kTopLeftBox = "┌─┐";
constexpr std::string_view kHighGlyphs =  // 128..255, 16 a line
    "ÇüéâäàąçêëèïîćÄĄ"
    "ĘęłôöĆûùŚÖÜ¢Ł¥śƒ"
    "ŹŻóÓńŃźż¿⌐¬½¼¡«»"
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    "αßΓπΣσµτΦΘΩδ∞φε∩"
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";

class ProbeTest : public TrainerRig {
 protected:
  ProbeTest() : TrainerRig("/tmp/lk-e2e-XXXXXX") {}

  VtHarness& start(std::vector<std::string> args = {}, std::vector<std::pair<std::string, std::string>> env = {}) {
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
  EXPECT_EQ(vt.text(2, 1, 33), kControlGlyphs);
  EXPECT_EQ(vt.text(3, 1, 19), kBoxGlyphs);
  EXPECT_EQ(vt.text(7, 1, 80) + vt.text(8, 1, 48), kHighGlyphs);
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
  EXPECT_EQ(vt.text(3, 1, 3), kTopLeftBox);
  EXPECT_EQ(press("ą"), "C134");
}

// NO_COLOR set and not empty: a colour terminal is drawn as one without colours would be.
TEST_F(ProbeTest, NoColorGivesTheRenderingOfATerminalWithoutColours) {
  struct Look {
    bool bold, blink, reverse, fgDefault, bgDefault;
    bool operator==(const Look&) const = default;
  };
  auto looks = [&] {
    std::vector<Look> all;
    for (int r = 1; r <= 6; ++r)
      for (int c = 1; c <= 33; ++c) {
        const CellView v = vt_->cell(r, c);
        all.push_back({v.bold, v.blink, v.reverse, v.fgDefault, v.bgDefault});
      }
    return all;
  };
  start({}, {{"TERM", "vt220"}});
  const std::vector<Look> monochrome = looks();
  start({}, {{"TERM", "xterm-256color"}, {"NO_COLOR", "1"}});
  EXPECT_EQ(vt_->text(1, 1, 26), "Próba: ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ");
  const std::vector<Look> asked = looks();
  EXPECT_TRUE(asked == monochrome) << "the same attributes as on a vt220";
  for (int f = 0; f < 16; ++f) {
    EXPECT_TRUE(vt_->cell(5, f + 1).fgDefault) << "foreground " << f;
    EXPECT_EQ(vt_->bold(5, f + 1), f >= 8) << "foreground " << f;
  }

  // An empty NO_COLOR asks for nothing.
  start({}, {{"TERM", "xterm-256color"}, {"NO_COLOR", ""}});
  for (int f = 0; f < 16; ++f) EXPECT_EQ(vt_->cgaForeground(5, f + 1), f) << "foreground " << f;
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
      // clang-format off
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
      // clang-format on
      {"\x03", "C3"},  // Ctrl-C is an ordinary key while the screen is shown
                       // Alt with a letter or a digit comes as ESC and the key: the PC's extended key for it.
                       // clang-format off
      {"\x1b" "q", "E16"},   {"\x1b" "Q", "E16"},  {"\x1b" "p", "E25"},  {"\x1b" "w", "E17"},
      {"\x1b" "o", "E24"},   {"\x1b" "O", "E24"},  {"\x1b" "a", "E30"},  {"\x1b" "L", "E38"},
      {"\x1b" "z", "E44"},   {"\x1b" "M", "E50"},  {"\x1b" "x", "E45"},  {"\x1b" "1", "E120"},
      {"\x1b" "9", "E128"},  {"\x1b" "0", "E129"},
                       // clang-format on
  };
  start();
  for (const Case& c : kCases)
    EXPECT_EQ(press(c.bytes), c.expected) << "bytes " << ::testing::PrintToString(std::string(c.bytes));
}

// Keys that arrive together are told from a key typed alone, through the real terminal: after each
// key of a burst but the last, more are waiting.
TEST_F(ProbeTest, KeysWaitingTellsABurstFromAKeyTypedAlone) {
  VtHarness& vt = start();
  vt.sendKeys(std::string("ab") + std::string(key::Up) + "c");
  ASSERT_TRUE(vt.waitFor([&] { return keyCount() == 4; }, 3s)) << vt.screenText();
  vt.waitQuiet(50ms);
  EXPECT_EQ(vt.text(23, 1, 4), "www-");
  EXPECT_EQ(press("d"), "C100");
  EXPECT_EQ(vt.text(23, 1, 5), "www--") << "a key typed alone has none behind it";
}

// ESC followed by anything but a sequence or an Alt key: two keys, the ESC first.
TEST_F(ProbeTest, EscBeforeAnotherKeyIsAnEscOfItsOwn) {
  VtHarness& vt = start();
  EXPECT_EQ(press("\x1b,"), "C44");
  EXPECT_EQ(keyCount(), 2);
  EXPECT_EQ(press("\x1b\x1b"), "C27");
  EXPECT_EQ(keyCount(), 4) << vt.screenText();
}

// The escape delay itself: a letter 60 ms after ESC is a key of its own, and a lone ESC comes within
// 30 ms. Each is tried a few times and must hold once, so that a busy machine does not decide; a
// longer delay fails every try.
TEST_F(ProbeTest, EscWaitsLessThanThirtyMilliseconds) {
  VtHarness& vt = start();
  auto lone = std::chrono::steady_clock::duration::max();
  for (int attempt = 0; attempt < 10; ++attempt) {  // the best of ten: a loaded machine delays some
    int before = keyCount();
    auto t0 = std::chrono::steady_clock::now();
    vt.sendKeys(key::Esc);
    ASSERT_TRUE(vt.waitFor([&] { return keyCount() > before; }, 3s)) << vt.screenText();
    lone = std::min(lone, std::chrono::steady_clock::now() - t0);
    EXPECT_EQ(lastKey(), "C27");
    vt.waitQuiet(50ms);
  }
  EXPECT_LT(lone, 30ms);

  bool apart = false;
  for (int attempt = 0; attempt < 3 && !apart; ++attempt) {
    int before = keyCount();
    vt.sendKeys(key::Esc);
    std::this_thread::sleep_for(60ms);
    vt.sendKeys("x");
    ASSERT_TRUE(vt.waitFor([&] { return lastKey() == "C120" || lastKey() == "E45"; }, 3s)) << vt.screenText();
    vt.waitQuiet(50ms);
    apart = lastKey() == "C120" && keyCount() == before + 2;
    vt.sendKeys("-");  // a mark between the tries
    vt.waitFor([&] { return lastKey() == "C45"; }, 3s);
  }
  EXPECT_TRUE(apart) << "x 60 ms after ESC was read with it as Alt+X";
}

// A character the PC has no code for is no character key, but it is not lost either: it comes as the
// one key that says so, for the screens that refuse it aloud (the keyboard gives it to no other).
TEST_F(ProbeTest, ACharacterWithoutACodeComesAsTheUnshowableKey) {
  VtHarness& vt = start();
  int before = keyCount();
  vt.sendText("€");
  ASSERT_TRUE(vt.waitForText(21, 1, "last: U"));
  vt.sendText("日a");
  ASSERT_TRUE(vt.waitForText(21, 1, "last: C97"));
  vt.waitQuiet(100ms);
  EXPECT_EQ(keyCount(), before + 3);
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
  ASSERT_TRUE(vt.waitForText(1, 1, "Okno terminala jest za małe.")) << vt.screenText();
  vt.waitQuiet();
  EXPECT_EQ(vt.text(2, 1, 66), "Potrzeba 80 kolumn i 25 wierszy, a okno ma 70 kolumn i 20 wierszy.");
  EXPECT_EQ(vt.text(3, 1, 50), "Powiększ okno albo naciśnij Ctrl-C, aby zakończyć.");
  EXPECT_EQ(vt.screenText().find("Próba"), std::string::npos);
  // A key typed while the screen cannot be seen does nothing.
  vt.sendKeys("a");
  vt.waitQuiet(100ms);

  vt.resize(25, 80);
  ASSERT_TRUE(vt.waitForText(1, 1, "Próba: ąćęłńóśźż")) << vt.screenText();
  vt.waitQuiet();
  EXPECT_EQ(vt.cgaBackground(1, 1), 1);
  EXPECT_EQ(vt.text(3, 1, 3), kTopLeftBox);
  EXPECT_EQ(vt.text(25, 80, 80), "Z");
  EXPECT_EQ(keyCount(), 0);
  EXPECT_EQ(vt.cursor(), std::make_pair(10, 5));
}

// The notice fits what it says to the window: the size it has, the size it needs, how to leave.
struct NoticeCase {
  const char* name;
  int rows, cols;
  std::vector<std::string> lines;
};

void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

class NoticeTest : public ProbeTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(NoticeTest, SaysWhatIsNeededInTheWindowItHas) {
  const NoticeCase& c = GetParam();
  VtHarness& vt = start();
  vt.resize(c.rows, c.cols);
  ASSERT_TRUE(vt.waitFor([&] { return vt.screenText().find("Próba") == std::string::npos; })) << vt.screenText();
  vt.waitQuiet();
  for (int row = 1; row <= c.rows; ++row) {
    std::string expected = row <= static_cast<int>(c.lines.size()) ? c.lines[static_cast<std::size_t>(row - 1)] : "";
    std::string got = vt.text(row);
    got.erase(got.find_last_not_of(' ') + 1);
    EXPECT_EQ(got, expected) << "row " << row << "\n" << vt.screenText();
  }
  EXPECT_TRUE(vt.cell(1, 1).bgDefault) << "the notice is in the terminal's own colours";
}

INSTANTIATE_TEST_SUITE_P(
    Windows, NoticeTest,
    // clang-format off
    ::testing::Values(
        NoticeCase{"Size80x24", 24, 80,
                   {"Okno terminala jest za małe.", "Potrzeba 80 kolumn i 25 wierszy, a okno ma 80 kolumn i 24 wiersze.",
                    "Powiększ okno albo naciśnij Ctrl-C, aby zakończyć."}},
        NoticeCase{"Size40x10", 10, 40,
                   {"Okno terminala jest za małe.", "Potrzeba 80 kolumn i 25 wierszy, a okno", "ma 40 kolumn i 10 wierszy.",
                    "Powiększ okno albo naciśnij Ctrl-C, aby", "zakończyć."}},
        NoticeCase{"Size79x25", 25, 79,
                   {"Okno terminala jest za małe.", "Potrzeba 80 kolumn i 25 wierszy, a okno ma 79 kolumn i 25 wierszy.",
                    "Powiększ okno albo naciśnij Ctrl-C, aby zakończyć."}},
        NoticeCase{"Size81x24", 24, 81,
                   {"Okno terminala jest za małe.", "Potrzeba 80 kolumn i 25 wierszy, a okno ma 81 kolumn i 24 wiersze.",
                    "Powiększ okno albo naciśnij Ctrl-C, aby zakończyć."}},
        NoticeCase{"Size122x1", 1, 122, {"Okno za małe: 122x1, trzeba 80x25. Ctrl-C: koniec."}},
        NoticeCase{"Size10x5", 5, 10, {"Okno 10x5,", "trzeba", "80x25.", "Ctrl-C:", "koniec."}},
        NoticeCase{"Size6x3", 3, 6, {"Okno", "6x3,", "trzeba"}}),
    // clang-format on
    [](const auto& p) { return std::string(p.param.name); });

// There Ctrl-C ends the program as SIGINT would, with the terminal restored; other keys do nothing.
TEST_F(ProbeTest, CtrlCEndsTheProgramWhileTheWindowIsTooSmall) {
  VtHarness& vt = start();
  vt.resize(24, 80);
  ASSERT_TRUE(vt.waitForText(1, 1, "Okno terminala jest za małe.")) << vt.screenText();
  vt.sendKeys("\x1b");
  vt.waitQuiet();
  ASSERT_FALSE(vt.exited());
  vt.sendKeys("\x03");
  ASSERT_TRUE(vt.waitExit());
  EXPECT_EQ(vt.exitCode(), 128 + SIGINT);
  EXPECT_TRUE(vt.lineMode());
  EXPECT_FALSE(vt.altScreen());
  EXPECT_TRUE(vt.cursorVisible());
}

TEST_F(ProbeTest, LargerTerminalShowsTheScreenInItsMiddle) {
  VtHarness& vt = start();
  vt.resize(31, 100);
  // Rows 4..28 and columns 11..90 hold the screen.
  ASSERT_TRUE(vt.waitForText(4, 11, "Próba:")) << vt.screenText();
  vt.waitQuiet();
  EXPECT_EQ(vt.text(28, 90, 90), "Z");
  EXPECT_EQ(vt.cgaBackground(4, 11), 1);
  EXPECT_EQ(vt.text(6, 11, 13), kTopLeftBox);
  EXPECT_EQ(vt.cursor(), std::make_pair(13, 15));
  for (int row : {1, 3, 29, 31}) EXPECT_EQ(vt.text(row), std::string(100, ' ')) << "row " << row;
  EXPECT_EQ(vt.text(4, 1, 10), std::string(10, ' '));
  EXPECT_EQ(vt.text(4, 91, 100), std::string(10, ' '));
  for (auto [row, col] : {std::pair{1, 1}, {4, 10}, {4, 91}, {29, 50}, {31, 100}}) {
    EXPECT_TRUE(vt.cell(row, col).bgDefault) << row << "," << col << ": the terminal's own colours";
    EXPECT_TRUE(vt.cell(row, col).fgDefault) << row << "," << col;
  }

  // Kept in the middle as the window changes, the cells of the old place cleared.
  vt.resize(27, 90);
  ASSERT_TRUE(vt.waitForText(2, 6, "Próba:")) << vt.screenText();
  vt.waitQuiet();
  EXPECT_EQ(vt.text(26, 85, 85), "Z");
  EXPECT_EQ(vt.text(1), std::string(90, ' '));
  EXPECT_EQ(vt.text(27), std::string(90, ' '));
  EXPECT_EQ(vt.cursor(), std::make_pair(11, 10));
  vt.sendKeys("m");
  ASSERT_TRUE(vt.waitFor([&] { return vt.cursor() == std::make_pair(13, 45); })) << vt.screenText();
  EXPECT_EQ(vt.text(22, 6, 15), "last: C109");

  // A resize signal without a new size sends nothing.
  vt.waitQuiet();
  std::size_t before = vt.bytesReceived();
  vt.kill(SIGWINCH);
  vt.waitQuiet(200ms);
  EXPECT_EQ(vt.bytesReceived(), before);
}

// Ctrl-L draws everything again, and is no key of the program's.
TEST_F(ProbeTest, CtrlLRepaintsOverWhatAnotherProgramWrote) {
  VtHarness& vt = start();
  press("m");
  {
    std::ofstream other("/proc/" + std::to_string(vt.pid()) + "/fd/1");
    ASSERT_TRUE(other.good());
    other << "\x1b[0m\x1b[2;1Hwritten by another program\x1b[15;20Hand here\x1b[H" << std::flush;
  }
  ASSERT_TRUE(vt.waitForTextAnywhere("and here")) << vt.screenText();
  int keys = keyCount();
  vt.sendKeys("\x0c");
  ASSERT_TRUE(vt.waitFor([&] { return vt.screenText().find("written by") == std::string::npos; })) << vt.screenText();
  vt.waitQuiet();
  EXPECT_EQ(vt.text(2, 1, 33), kControlGlyphs);
  EXPECT_EQ(vt.text(15), std::string(80, ' '));
  EXPECT_EQ(vt.text(1, 1, 6), "Próba:");
  EXPECT_EQ(vt.cgaBackground(1, 1), 1);
  EXPECT_EQ(vt.cursor(), std::make_pair(12, 40));
  EXPECT_EQ(keyCount(), keys);
  EXPECT_EQ(press("a"), "C97");
}

std::string signalName(int sig) {
  const char* abbrev = sigabbrev_np(sig);
  return abbrev != nullptr ? std::string("Sig") + abbrev : "Signal" + std::to_string(sig);
}

struct EndCase {
  int signal;
  int exitCode;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << signalName(c.signal); }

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
  EXPECT_FALSE(vt.cursorBlinking()) << "xterm's own reset (Se) is a steady block";
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignalTest,
                         ::testing::Values(EndCase{SIGTERM, 128 + SIGTERM}, EndCase{SIGHUP, 128 + SIGHUP},
                                           EndCase{SIGINT, 128 + SIGINT}),
                         [](const auto& p) { return signalName(p.param.signal); });

// The first end signal is taken at the next wait; a program busy elsewhere (waiting for a lock) has
// none for a while, and a second signal ends it at once, the terminal restored.
TEST_F(ProbeTest, ASecondSigtermEndsAProgramThatIsNotWaitingForKeys) {
  VtHarness& vt = start();
  vt.sendKeys("w");
  ASSERT_TRUE(vt.waitForText(22, 1, "busy")) << vt.screenText();
  vt.kill(SIGTERM);
  EXPECT_FALSE(vt.waitExit(300ms)) << "the first signal waits for the next wait";
  vt.kill(SIGTERM);
  ASSERT_TRUE(vt.waitExit(3s)) << "a second signal must end the program at once";
  EXPECT_EQ(vt.exitCode(), 128 + SIGTERM);
  EXPECT_TRUE(vt.lineMode());
  EXPECT_FALSE(vt.altScreen());
  EXPECT_TRUE(vt.cursorVisible());
}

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

// Every signal whose default ends the process: the faults of the program, and those sent from
// outside (SIGXFSZ comes from a save under `ulimit -f`).
INSTANTIATE_TEST_SUITE_P(Signals, CrashTest,
                         ::testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS, SIGUSR1,
                                           SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPWR),
                         [](const auto& p) { return signalName(p.param); });

// A signal the process was started with ignored stays ignored (as under nohup).
TEST_F(ProbeTest, ASignalIgnoredFromTheStartStaysIgnored) {
  Launch l;
  l.program = "/bin/sh";
  l.args = {"-c", "trap '' USR1; exec " LK_SCREEN_PROBE};
  launch(std::move(l));
  VtHarness& vt = *vt_;
  ASSERT_TRUE(vt.waitForText(1, 1, "Próba:")) << vt.screenText();
  vt.waitQuiet();
  vt.kill(SIGUSR1);
  EXPECT_EQ(press("a"), "C97");
  EXPECT_FALSE(vt.exited());
}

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

// The cursor comes back as the terminal's entry resets it (Se: a steady block in xterm's, where
// style 0 would be a blinking one), or by style 0 where the entry names no reset.
struct CursorResetCase {
  const char* name;
  const char* term;
  std::string_view reset;  // the last cursor style sent
  bool blinking;           // as libvterm then shows it
};

void PrintTo(const CursorResetCase& c, std::ostream* os) { *os << c.name; }

class CursorResetTest : public ProbeTest, public ::testing::WithParamInterface<CursorResetCase> {};

TEST_P(CursorResetTest, QuitRestoresTheTerminalAndItsOwnCursor) {
  const CursorResetCase& c = GetParam();
  VtHarness& vt = start({}, {{"TERM", c.term}});
  press("b");
  vt.sendKeys("q");
  ASSERT_TRUE(vt.waitExit());
  EXPECT_EQ(vt.exitCode(), 0);
  EXPECT_FALSE(vt.altScreen());
  EXPECT_TRUE(vt.cursorVisible());
  const std::string& out = vt.rawOutput();
  const std::size_t reset = out.rfind(c.reset);
  ASSERT_NE(reset, std::string::npos) << "no reset of the cursor style";
  for (std::string_view style : {"\x1b[0 q", "\x1b[1 q", "\x1b[2 q", "\x1b[3 q", "\x1b[4 q"}) {
    if (style == c.reset) continue;
    std::size_t other = out.rfind(style);
    EXPECT_TRUE(other == std::string::npos || other < reset) << "sent after the reset: style " << style[2];
  }
  EXPECT_EQ(vt.cursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);
  EXPECT_EQ(vt.cursorBlinking(), c.blinking);
}

INSTANTIATE_TEST_SUITE_P(Terminals, CursorResetTest,
                         ::testing::Values(CursorResetCase{"Xterm", "xterm-256color", "\x1b[2 q", false},
                                           CursorResetCase{"Tmux", "tmux-256color", "\x1b[2 q", false},
                                           CursorResetCase{"Urxvt", "rxvt-unicode-256color", "\x1b[0 q", true}),
                         [](const auto& p) { return std::string(p.param.name); });

// urxvt takes the cursor shape although its terminfo entry does not say so.
TEST_F(ProbeTest, CursorShapeReachesATerminalThatDoesNotAnnounceIt) {
  VtHarness& vt = start({}, {{"TERM", "rxvt-unicode-256color"}});
  EXPECT_EQ(vt.cursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  press("b");
  EXPECT_EQ(vt.cursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);
}

// An 8-bit terminal reads some bytes of UTF-8 as control codes (0x9B as CSI): the program says so
// in one line and does not start. C and POSIX say nothing of the terminal: UTF-8 goes.
struct LocaleCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> env;
  bool starts;
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

class LocaleTest : public ProbeTest, public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(LocaleTest, AnEightBitLocaleIsRefusedInOneLine) {
  const LocaleCase& c = GetParam();
  Launch l;
  l.program = LK_SCREEN_PROBE;
  l.env = c.env;
  if (!c.starts) l.cols = 250;  // room for the line
  launch(std::move(l));
  VtHarness& vt = *vt_;
  if (c.starts) {
    ASSERT_TRUE(vt.waitForText(1, 1, "Próba: ąćęłńóśźż")) << vt.screenText();
    EXPECT_EQ(press("ż"), "C167");
    return;
  }
  ASSERT_TRUE(vt.waitExit());
  EXPECT_EQ(vt.exitCode(), 1);
  EXPECT_FALSE(vt.altScreen());
  EXPECT_EQ(vt.text(1).rfind("screen_probe: the locale ", 0), 0u) << vt.screenText();
  EXPECT_NE(vt.text(1).find("8-bit character set ISO-8859-2"), std::string::npos) << vt.screenText();
  EXPECT_NE(vt.text(1).find("LANG=pl_PL.UTF-8"), std::string::npos) << vt.screenText();
  EXPECT_EQ(vt.text(2), std::string(250, ' ')) << "one line";
  EXPECT_EQ(vt.rawOutput().find("\x1b[?1049h"), std::string::npos) << "nothing drawn";
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleTest,
    ::testing::Values(LocaleCase{"Latin2", {{"LC_ALL", "pl_PL.ISO-8859-2"}}, false},
                      LocaleCase{"Latin2FromLang", {{"LC_ALL", ""}, {"LANG", "pl_PL.ISO-8859-2"}}, false},
                      LocaleCase{"C", {{"LC_ALL", "C"}}, true}, LocaleCase{"Posix", {{"LC_ALL", "POSIX"}}, true},
                      LocaleCase{"Utf8NotInstalled", {{"LC_ALL", "pl_PL.UTF-8"}}, true}),
    [](const auto& p) { return std::string(p.param.name); });

// The log's folder is the user's alone, and a link planted where the log goes is not followed.
TEST_F(ProbeTest, TheErrorLogFollowsNoPlantedLink) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(dir_) / "leksotron";
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms::all);
  const fs::path victim = fs::path(dir_) / "precious";
  std::ofstream(victim) << "a file of the user's\n";
  fs::create_symlink(victim, folder / "stderr.log");
  VtHarness& vt = start();
  press("e");
  vt.waitQuiet(100ms);
  std::ifstream kept(victim);
  std::stringstream content;
  content << kept.rdbuf();
  EXPECT_EQ(content.str(), "a file of the user's\n");
  EXPECT_FALSE(fs::is_symlink(folder / "stderr.log"));
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  std::ifstream log(folder / "stderr.log");
  std::stringstream logged;
  logged << log.rdbuf();
  EXPECT_EQ(logged.str(), "noise on stderr\n");
}

// A new user's home has no ~/.local yet; the log that screens point the user to must still be there.
TEST_F(ProbeTest, TheErrorLogIsKeptInANewHomeWithoutItsStateFolders) {
  namespace fs = std::filesystem;
  const fs::path home = fs::path(dir_) / "home";
  fs::create_directory(home);
  Launch l;
  l.program = LK_SCREEN_PROBE;
  l.workdir = dir_;
  l.env = {{"HOME", home.string()}};
  l.unset = {"XDG_STATE_HOME"};
  vt_ = std::make_unique<VtHarness>(l);
  ASSERT_TRUE(vt_->waitForText(1, 1, "Próba:")) << vt_->screenText();
  press("e");
  vt_->waitQuiet(100ms);
  std::ifstream log(home / ".local/state/leksotron/stderr.log");
  std::stringstream logged;
  logged << log.rdbuf();
  EXPECT_EQ(logged.str(), "noise on stderr\n");
  for (const fs::path& level : {home / ".local", home / ".local/state", home / ".local/state/leksotron"})
    EXPECT_EQ(fs::status(level).permissions() & fs::perms::all, fs::perms::owner_all) << level;
}

TEST_F(ProbeTest, TheErrorLogIsNotWrittenThroughALinkedFolder) {
  namespace fs = std::filesystem;
  const fs::path elsewhere = fs::path(dir_) / "elsewhere";
  fs::create_directory(elsewhere);
  fs::create_directory_symlink(elsewhere, fs::path(dir_) / "leksotron");
  VtHarness& vt = start();
  press("e");
  vt.waitQuiet(100ms);
  EXPECT_FALSE(fs::exists(elsewhere / "stderr.log"));
  EXPECT_EQ(vt.screenText().find("noise on stderr"), std::string::npos);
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
  EXPECT_FALSE(vt.altScreen()) << "the interpreter runs on the normal screen";
  EXPECT_TRUE(vt.cursorVisible());
  // The terminal is in its normal mode: typed text is echoed and a line is read whole.
  vt.sendKeys("abc\r");
  ASSERT_TRUE(vt.waitForText(6, 1, "got abc")) << vt.screenText();
  EXPECT_EQ(vt.text(5, 1, 3), "abc");

  ASSERT_TRUE(vt.waitForText(1, 1, "Próba:")) << vt.screenText();
  vt.waitQuiet();
  EXPECT_EQ(vt.text(3, 1, 3), kTopLeftBox);
  EXPECT_EQ(vt.text(4, 1, 12), "B Y         ") << "the interpreter's output is gone";
  EXPECT_EQ(vt.cgaBackground(1, 1), 1);
  EXPECT_EQ(vt.cursor(), std::make_pair(10, 5));
  // Keys are read as before.
  EXPECT_EQ(press("ż"), "C167");
  EXPECT_EQ(press(key::Up), "E72");
}

// Keys pasted together with the key that opens the shell are not the program's after the shell: the
// screen after it takes no key it was not given after it.
TEST_F(ProbeTest, KeysPastedWithTheShellsKeyAreNotTakenAfterIt) {
  std::string script = dir_ + "/interpreter";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nprintf 'inside\\n'\nsleep 0.3\n";
  }
  ::chmod(script.c_str(), 0755);
  VtHarness& vt = start({}, {{"COMSPEC", script}});
  const int before = keyCount();
  vt.sendKeys("$xyz\r");
  ASSERT_TRUE(vt.waitForTextAnywhere("inside")) << vt.screenText();
  ASSERT_TRUE(vt.waitFor([&] { return vt.screenText().find("inside") == std::string::npos; }, 3s)) << vt.screenText();
  vt.waitQuiet(200ms);
  EXPECT_EQ(keyCount(), before + 1) << "keys of the paste were taken after the shell: last " << lastKey();
  EXPECT_EQ(press("k"), "C107");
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
  ASSERT_TRUE(vt.waitFor([&] { return vt.screenText().find("left behind") == std::string::npos; })) << vt.screenText();
  vt.waitQuiet();
  EXPECT_EQ(vt.text(10), std::string(80, ' '));
  EXPECT_EQ(vt.text(15), std::string(80, ' '));
  EXPECT_EQ(vt.text(1, 1, 6), "Próba:");
  EXPECT_EQ(vt.cgaBackground(1, 1), 1);
}

// A pager run in the shell takes the alternate screen and gives it back: the banner and what the
// interpreter wrote before it are still there, and the pager's own screen is in the terminal's
// colours, not the banner's blue.
TEST_F(ProbeTest, APagerInTheShellLeavesTheBannerAndTheShellOutput) {
  std::string script = dir_ + "/interpreter";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nprintf 'listing\\n'\nprintf '\\033[?1049h\\033[H\\033[2Jpager text'\nread line\n"
           "printf '\\033[?1049lafter pager\\n'\nread line\n";
  }
  ::chmod(script.c_str(), 0755);
  VtHarness& vt = start({}, {{"COMSPEC", script}});
  vt.sendKeys("!");
  ASSERT_TRUE(vt.waitForText(1, 1, "pager text")) << vt.screenText();
  vt.waitQuiet();
  EXPECT_TRUE(vt.altScreen());
  for (auto [row, col] : {std::pair{1, 40}, std::pair{2, 1}, std::pair{3, 20}, std::pair{25, 80}})
    EXPECT_TRUE(vt.cell(row, col).bgDefault) << "the pager's empty cell " << row << "," << col << " is coloured";
  vt.sendKeys("\r");
  ASSERT_TRUE(vt.waitForTextAnywhere("after pager")) << vt.screenText();
  vt.waitQuiet();
  EXPECT_FALSE(vt.altScreen());
  EXPECT_EQ(vt.text(1, 1, 29), "TEST Z LEKSOTRONU - Dos Shell") << vt.screenText();
  EXPECT_EQ(vt.cgaBackground(1, 1), 1);
  EXPECT_EQ(vt.text(2, 1, 43), "   Wpisz EXIT w celu powrotu do programu   ");
  EXPECT_EQ(vt.text(3, 1, 7), "listing");
  EXPECT_TRUE(vt.cell(3, 1).bgDefault) << "the interpreter writes with the attributes reset";
  EXPECT_EQ(vt.cgaBackground(3, 30), 1) << "the rest of the screen stays the banner's blue";

  vt.sendKeys("\r");
  ASSERT_TRUE(vt.waitForText(1, 1, "Próba:")) << vt.screenText();
  vt.waitQuiet();
  EXPECT_TRUE(vt.altScreen()) << "the program takes the alternate screen again";
  EXPECT_EQ(vt.text(3, 1, 3), kTopLeftBox);
  EXPECT_EQ(press(key::Up), "E72");
}

// Modes a program in the shell switches on and leaves on: the mouse reports, focus reports,
// bracketed paste and the keypad. Each is switched off after the shell and again at the end, and
// the program's own keypad mode is set again after the shell.
struct ModeCase {
  const char* name;
  std::string_view on, off;
};

constexpr ModeCase kForeignModes[] = {
    {"mouse clicks", "\x1b[?1000h", "\x1b[?1000l"},         {"mouse drags", "\x1b[?1002h", "\x1b[?1002l"},
    {"mouse moves", "\x1b[?1003h", "\x1b[?1003l"},          {"mouse SGR encoding", "\x1b[?1006h", "\x1b[?1006l"},
    {"mouse UTF-8 encoding", "\x1b[?1005h", "\x1b[?1005l"}, {"mouse urxvt encoding", "\x1b[?1015h", "\x1b[?1015l"},
    {"focus reports", "\x1b[?1004h", "\x1b[?1004l"},        {"bracketed paste", "\x1b[?2004h", "\x1b[?2004l"},
};

// Whether `off` comes after the last `on` that the output holds after `from`.
::testing::AssertionResult switchedOffAfter(const std::string& out, std::size_t from, const ModeCase& m) {
  std::size_t on = out.rfind(m.on);
  if (on == std::string::npos || on < from) return ::testing::AssertionFailure() << m.name << ": never switched on";
  if (out.find(m.off, on) == std::string::npos) return ::testing::AssertionFailure() << m.name << " stays on";
  return ::testing::AssertionSuccess();
}

TEST_F(ProbeTest, ModesLeftOnInTheShellAreSwitchedOffAfterItAndAtTheEnd) {
  std::string script = dir_ + "/interpreter";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nprintf 'SHELL-RAN'\n";
    for (const ModeCase& m : kForeignModes) out << "printf '\\033" << m.on.substr(1) << "'\n";
    // The keypad as a shell leaves it: numeric, cursor keys in their normal mode.
    out << "printf '\\033[?1l\\033>'\n";
  }
  ::chmod(script.c_str(), 0755);
  VtHarness& vt = start({}, {{"COMSPEC", script}});
  vt.sendKeys("!");
  ASSERT_TRUE(vt.waitForText(1, 1, "Próba:")) << vt.screenText();
  vt.waitQuiet();
  const std::string after_shell = vt.rawOutput();
  const std::size_t ran = after_shell.find("SHELL-RAN");
  ASSERT_NE(ran, std::string::npos);
  for (const ModeCase& m : kForeignModes) EXPECT_TRUE(switchedOffAfter(after_shell, ran, m)) << "after the shell";
  EXPECT_EQ(vt.mouseMode(), VTERM_PROP_MOUSE_NONE);
  std::size_t normal_keys = after_shell.rfind("\x1b[?1l");
  ASSERT_NE(normal_keys, std::string::npos);
  EXPECT_NE(after_shell.find("\x1b[?1h", normal_keys), std::string::npos) << "the cursor keys' mode is not set again";
  EXPECT_NE(after_shell.find("\x1b=", after_shell.rfind("\x1b>")), std::string::npos)
      << "the keypad's mode is not set again";
  // Keys still come as before, in either cursor-key mode.
  EXPECT_EQ(press(key::Up), "E72");
  EXPECT_EQ(press("\x1bOB"), "E80");

  vt.sendKeys("q");
  ASSERT_TRUE(vt.waitExit());
  const std::string& out = vt.rawOutput();
  for (const ModeCase& m : kForeignModes) EXPECT_TRUE(switchedOffAfter(out, ran, m)) << "at the end";
  EXPECT_EQ(vt.mouseMode(), VTERM_PROP_MOUSE_NONE);
  EXPECT_GT(out.rfind("\x1b[?1l"), out.rfind("\x1b[?1h")) << "the cursor keys are left in their normal mode";
  EXPECT_GT(out.rfind("\x1b>"), out.rfind("\x1b=")) << "the keypad is left numeric";
  EXPECT_FALSE(vt.altScreen());
}

}  // namespace
}  // namespace lk::e2e
