// The real trainer in a pseudo-terminal, treated as users of terminal programs expect: the window
// too small or larger than the screen, Ctrl-L, Alt keys, pasted text, and the command shell with
// what runs in it (programs that leave the alternate screen, a resize, `suspend`, EXIT in capitals,
// a hang-up), and what the shell inherits.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/TrainerRig.h"
#include "harness/VtHarness.h"

namespace lk::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr milliseconds kWait{8000};

// Test 1, «Ula kupił góry», has three gaps of u/ó.
const std::string kCollection =
    "1,\"@\"\r\n1,\"Ula kupi\x92 g\xa2ry\"\r\n1,\"*\"\r\n"
    "2,\"@\"\r\n2,\"Chata nad rzek\x86\"\r\n2,\"*\"\r\n";
const std::string kCounter = "2\r\n";
const std::string kRules = "Zasada pierwsza.\r\n*\r\nZasada druga.\r\n*\r\n";

std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

class TrainerTerminal : public TrainerRig {
 protected:
  TrainerTerminal() : TrainerRig("/tmp/lk-trainer-XXXXXX") {}
  void SetUp() override {
    TrainerRig::SetUp();
    if (HasFatalFailure()) return;
    write("TEST.TXT", kCollection);
    write("RAPORT", kCounter);
    write("ZASADY.TXT", kRules);
  }

  bool inMainMenu() const { return mainMenuFrameShown() && vt_->text(13, 27, 33) != "Wyjście"; }
  VtHarness& start(Env env = {}) {
    env.emplace_back("HOME", dir_);
    startTrainer(std::move(env));
    return passTitle([&] { return inMainMenu(); }, {.timeout = kWait, .quiet = 200ms});
  }
  void keys(const std::vector<std::string_view>& ks) {
    for (std::string_view k : ks) {
      vt_->sendKeys(k);
      vt_->waitQuiet(150ms);
    }
  }
  // A row of the screen that reads exactly `line` (trailing blanks aside).
  bool rowShown(const std::string& line) const {
    for (int r = 1; r <= vt_->rows(); ++r)
      if (trimmed(vt_->text(r)) == line) return true;
    return false;
  }
};

// ---- The window ----

TEST_F(TrainerTerminal, AnEightyByTwentyFourWindowSaysWhatItNeedsAndCtrlCLeaves) {
  Launch l;
  l.program = LK_BINARY_DIR "/leksotron";
  l.rows = 24;
  VtHarness& vt = launch(std::move(l));
  ASSERT_TRUE(vt.waitForText(1, 1, "Okno terminala jest za małe.", kWait)) << vt.screenText();
  vt.waitQuiet();
  EXPECT_EQ(trimmed(vt.text(2)), "Potrzeba 80 kolumn i 25 wierszy, a okno ma 80 kolumn i 24 wiersze.");
  EXPECT_EQ(trimmed(vt.text(3)), "Powiększ okno albo naciśnij Ctrl-C, aby zakończyć.");
  vt.sendKeys("\x1b");
  vt.sendKeys("\r");
  vt.waitQuiet(300ms);
  EXPECT_FALSE(vt.exited()) << "ESC and ENTER are dropped";
  vt.sendKeys("\x03");
  ASSERT_TRUE(vt.waitExit(kWait));
  EXPECT_EQ(vt.exitCode(), 128 + SIGINT);
  EXPECT_TRUE(vt.lineMode());
  EXPECT_FALSE(vt.altScreen());
  EXPECT_TRUE(vt.cursorVisible());
}

TEST_F(TrainerTerminal, ALargerWindowShowsTheScreenInItsMiddle) {
  Launch l;
  l.program = LK_BINARY_DIR "/leksotron";
  l.rows = 31;
  l.cols = 100;
  l.env = {{"HOME", dir_}};
  VtHarness& vt = launch(std::move(l));
  auto menuAt = [&](int top, int left) {
    return vt.text(top + 1, left + 31, left + 47) == "TEST Z LEKSOTRONU" &&
           vt.text(top + 23, left + 6, left + 11) == "Wybór:";
  };
  ASSERT_TRUE(vt.waitFor([&] { return vt.text(19, 60, 66) == "(ENTER)"; }, kWait)) << vt.screenText();
  vt.waitQuiet();
  vt.sendKeys("\r");
  ASSERT_TRUE(vt.waitFor([&] { return menuAt(3, 10); }, kWait)) << vt.screenText();
  vt.waitQuiet(300ms);
  EXPECT_EQ(vt.cgaBackground(4, 11), 1) << "the title frame, blue";
  EXPECT_EQ(vt.cgaBackground(28, 90), 7) << "the work area, light grey";
  EXPECT_TRUE(vt.cell(4, 10).bgDefault) << "left of the screen: the terminal's own colours";
  EXPECT_TRUE(vt.cell(3, 50).bgDefault);
  EXPECT_TRUE(vt.cell(29, 50).bgDefault);
  EXPECT_TRUE(vt.cell(28, 91).bgDefault);

  // A key that changes nothing on the screen sends nothing.
  std::size_t before = vt.bytesReceived();
  vt.sendKeys("\x1b[2~");  // Insert: no meaning in the main menu
  vt.waitQuiet(300ms);
  EXPECT_EQ(vt.bytesReceived(), before);

  vt.resize(29, 84);
  ASSERT_TRUE(vt.waitFor([&] { return menuAt(2, 2); }, kWait)) << vt.screenText();
  vt.waitQuiet();
  EXPECT_EQ(trimmed(vt.text(1)), "");
  EXPECT_EQ(trimmed(vt.text(28)), "");
  EXPECT_TRUE(vt.cell(10, 1).bgDefault);
  EXPECT_EQ(vt.cgaBackground(10, 3), 7);
}

// ---- Writes ----

// How many write calls the process has made so far, as the kernel counts them; none when it does not.
std::optional<long> writeCalls(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  long value = 0;
  while (io >> name >> value)
    if (name == "syscw:") return value;
  return std::nullopt;
}

// A move in the main menu changes two places of the screen; ncurses, left to itself, hands each
// piece to the terminal in a write of its own (four here). The whole change goes out in one write.
// Counted by the kernel rather than seen in the terminal's reads, which join and split writes as
// they come.
TEST_F(TrainerTerminal, AMoveInTheMainMenuReachesTheTerminalInOneWrite) {
  VtHarness& vt = start({{"SDL_AUDIODRIVER", "no_such_driver"}});
  if (!writeCalls(vt.pid())) GTEST_SKIP() << "the kernel keeps no count of a process's writes (/proc/PID/io)";
  const std::size_t rules = vt.text(2).find("Zasady");
  ASSERT_NE(rules, std::string::npos) << vt.screenText();
  const int col = static_cast<int>(rules) + 1;
  auto rulesChosen = [&] { return vt.cgaBackground(2, col) == 7; };
  ASSERT_FALSE(rulesChosen()) << vt.screenText();
  for (int move = 0; move < 6; ++move) {
    const bool toRules = move % 2 == 0;
    const long before = writeCalls(vt.pid()).value_or(-1);
    vt.sendKeys(toRules ? key::Right : key::Left);
    ASSERT_TRUE(vt.waitFor([&] { return rulesChosen() == toRules; }, kWait)) << vt.screenText();
    vt.waitQuiet(200ms);
    EXPECT_EQ(writeCalls(vt.pid()).value_or(-1) - before, 1) << "move " << move;
  }
}

// ---- Ctrl-L ----

struct Place {
  const char* name;
  std::vector<std::string_view> keys;  // from the main menu
  const char* shown;                   // a text the screen shows once it is there
};

void PrintTo(const Place& p, std::ostream* os) { *os << p.name; }

const Place kPlaces[] = {
    {"MainMenu", {}, "TEST Z LEKSOTRONU"},
    {"KindBox", {key::Enter}, "Rodzaj testu"},
    {"NumberEntry", {key::Enter, key::Enter, "1"}, "Testów jest"},
    {"Answering", {key::Enter, key::Enter, "1\r", key::Enter, "u"}, "F1/F2 - pomoc"},
    {"Rules", {key::Right, key::Enter}, "ZASADY PISOWNI"},
    {"Editor", {key::Right, key::Right, key::Enter, key::Enter, "Nowy tekst"}, "ESC - koniec wprowadzania tekstu."},
    {"Deletion", {key::Right, key::Right, key::Enter, key::Down, key::Enter, "2"}, "Podaj numer testu do usunięcia:"},
    {"Help", {key::F1}, "Objaśnienie"},
    {"ExitMenu", {key::Esc}, "OS Shell"},
};

class CtrlL : public TrainerTerminal, public ::testing::WithParamInterface<Place> {};

TEST_P(CtrlL, RepaintsTheScreenOverWhatAnotherProgramWrote) {
  const Place& place = GetParam();
  VtHarness& vt = start();
  keys(place.keys);
  ASSERT_TRUE(vt.waitForTextAnywhere(place.shown, kWait)) << vt.screenText();
  vt.waitQuiet(300ms);
  const std::string picture = vt.screenText();
  const auto cursor = vt.cursor();
  {
    std::ofstream other("/proc/" + std::to_string(vt.pid()) + "/fd/1");
    ASSERT_TRUE(other.good());
    other << "\x1b[0m\x1b[12;5Hmessage from another program\x1b[24;1H\x1b[K" << std::flush;
  }
  ASSERT_TRUE(vt.waitForTextAnywhere("message from another program", kWait)) << vt.screenText();
  vt.sendKeys("\x0c");
  ASSERT_TRUE(vt.waitFor([&] { return vt.screenText() == picture; }, kWait)) << vt.screenText();
  vt.waitQuiet(300ms);
  EXPECT_EQ(vt.screenText(), picture) << "Ctrl-L is no key of the screen's";
  EXPECT_EQ(vt.cursor(), cursor);
}

INSTANTIATE_TEST_SUITE_P(Screens, CtrlL, ::testing::ValuesIn(kPlaces),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Alt keys: one extended key each, not ESC and a letter ----

TEST_F(TrainerTerminal, AltKeysAreExtendedKeysInEveryScreen) {
  startTrainer({{"HOME", dir_}});
  VtHarness& vt = *vt_;
  ASSERT_TRUE(vt.waitFor([&] { return titleShown(); }, kWait)) << vt.screenText();
  vt.waitQuiet();
  keys({"\x1bx"});  // the title screen would end on ESC
  EXPECT_FALSE(vt.exited());
  EXPECT_TRUE(titleShown()) << vt.screenText();
  vt.sendKeys(key::Enter);
  ASSERT_TRUE(vt.waitFor([&] { return inMainMenu(); }, kWait)) << vt.screenText();
  vt.waitQuiet(300ms);
  const std::string menu = vt.screenText();
  keys({"\x1bw", "\x1bW", "\x1bo"});  // ESC, then W would end the program; O would open the shell
  EXPECT_FALSE(vt.exited());
  EXPECT_EQ(vt.screenText(), menu);

  keys({key::F1});
  ASSERT_TRUE(vt.waitForTextAnywhere("Objaśnienie", kWait)) << vt.screenText();
  keys({"\x1bx"});
  EXPECT_TRUE(vt.waitForTextAnywhere("Objaśnienie", 300ms)) << "the help window stays open";
  keys({key::Esc});

  // In the answering, ESC would throw the test away.
  ASSERT_TRUE(vt.waitFor([&] { return inMainMenu(); }, kWait)) << vt.screenText();
  keys({key::Enter, key::Enter, "1\r", key::Enter});
  ASSERT_TRUE(vt.waitForTextAnywhere("_la k_pi\xc5\x82 g_ry", kWait)) << vt.screenText();
  keys({"\x1bu", "U"});
  EXPECT_TRUE(vt.waitForTextAnywhere("Ula k_pi\xc5\x82 g_ry", kWait)) << vt.screenText();
}

// ---- Pasted text ----

// A line pasted at once comes in key by key as if typed: every character is stored.
TEST_F(TrainerTerminal, TextPastedIntoTheEditorIsStoredWhole) {
  VtHarness& vt = start();
  keys({key::Right, key::Right, key::Enter, key::Enter});
  ASSERT_TRUE(vt.waitForTextAnywhere("ESC - koniec wprowadzania tekstu.", kWait)) << vt.screenText();
  // 156 characters, Polish letters among them, as UTF-8 glyphs and as their Mazovia codes.
  std::vector<std::string> glyphs;
  std::string stored;
  for (int i = 0; i < 13; ++i) {
    for (std::string g : {"Ż", "ó", "ł", "w", " "}) glyphs.push_back(g);
    glyphs.push_back(std::to_string(i % 10));
    for (std::string g : {" ", "i", "d", "z", "i", "e"}) glyphs.push_back(g);
    stored += "\xa1\xa2\x92w " + std::to_string(i % 10) + " idzie";
  }
  ASSERT_EQ(glyphs.size(), 156u);
  std::string pasted, lastLine;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    pasted += glyphs[i];
    if (i >= 136) lastLine += glyphs[i];
  }
  vt.sendText(pasted);
  ASSERT_TRUE(vt.waitForText(6, 6, lastLine, kWait)) << vt.screenText();
  keys({key::Esc});
  ASSERT_TRUE(vt.waitForTextAnywhere("Zapisać na dysk", kWait)) << vt.screenText();
  vt.sendKeys("T");
  ASSERT_TRUE(vt.waitFor([&] { return inMainMenu(); }, kWait)) << vt.screenText();
  // Lines of 68 characters.
  EXPECT_EQ(read("TEST.TXT"), kCollection + "3,\"@\"\r\n3,\"" + stored.substr(0, 68) + "\"\r\n3,\"" +
                                  stored.substr(68, 68) + "\"\r\n3,\"" + stored.substr(136) + "\"\r\n3,\"*\"\r\n");
  EXPECT_EQ(read("RAPORT"), "3\r\n");
}

// A sanitizer keeps freed memory in quarantine: the peak then grows with any work, held or not.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

long peakMemoryKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// A paste of a megabyte waits in the terminal while the screen takes it: the program neither holds
// it nor stops answering.
TEST_F(TrainerTerminal, AMegabytePasteNeitherHangsNorFillsMemory) {
  VtHarness& vt = start();
  keys({key::Enter, key::Enter});
  ASSERT_TRUE(vt.waitForTextAnywhere("Testów jest", kWait)) << vt.screenText();
  const long before = peakMemoryKb(vt.pid());
  ASSERT_GT(before, 0);
  vt.sendText(std::string(1 << 20, '7'));  // returns once the program has taken all but what the terminal holds
  vt.waitQuiet(300ms);
  if (!kSanitized) {
    EXPECT_LT(peakMemoryKb(vt.pid()) - before, 1024) << "kB more at the peak";
  }
  EXPECT_FALSE(vt.exited());
  vt.kill(SIGTERM);
  ASSERT_TRUE(vt.waitExit(kWait));
  EXPECT_EQ(vt.exitCode(), 128 + SIGTERM);
  EXPECT_TRUE(vt.lineMode());
}

// 500 letters and an ESC written into the terminal at once, in the main menu and in a help window:
// the ESC is honoured behind them (each letter alone would cost a beep of 55 ms, and one with a
// pause in the help window). The bound is generous; bench/ measures the time.
TEST_F(TrainerTerminal, AnEscBehindAPasteIsHonouredAtOnce) {
  VtHarness& vt = start();
  const auto exitMenu = [&] { return vt.text(13, 27, 33) == "Wyjście" && vt.text(13, 45, 52) == "OS Shell"; };
  const auto sent = std::chrono::steady_clock::now();
  vt.sendKeys(std::string(500, 'x').append(key::Esc));
  ASSERT_TRUE(vt.waitFor(exitMenu, kWait)) << vt.screenText();
  EXPECT_LT(std::chrono::steady_clock::now() - sent, 5s);
  keys({key::Esc});
  ASSERT_TRUE(vt.waitFor([&] { return inMainMenu(); }, kWait)) << vt.screenText();

  keys({key::F1});
  ASSERT_TRUE(vt.waitForTextAnywhere("Objaśnienie", kWait)) << vt.screenText();
  vt.sendKeys(std::string(500, 'x').append(key::Esc));
  ASSERT_TRUE(vt.waitFor([&] { return inMainMenu() && vt.text(5, 34, 46) != " Objaśnienie "; }, kWait))
      << vt.screenText();

  // A test's text waiting for ENTER: the same, one beep for the paste and the ESC at once.
  keys({key::Enter, key::Enter});
  vt.sendKeys("1\r");
  ASSERT_TRUE(vt.waitForTextAnywhere("Test nr.:", kWait)) << vt.screenText();
  vt.waitQuiet(150ms);
  const auto pastedIntoTheTest = std::chrono::steady_clock::now();
  vt.sendKeys(std::string(500, 'x').append(key::Esc));
  ASSERT_TRUE(vt.waitFor([&] { return inMainMenu(); }, kWait)) << vt.screenText();
  EXPECT_LT(std::chrono::steady_clock::now() - pastedIntoTheTest, 5s);
  EXPECT_FALSE(vt.exited());
}

// ---- The command shell ----

class Shell : public TrainerTerminal {
 protected:
  // Opens the shell from the exit menu and waits for its first prompt.
  VtHarness& openShell(const std::string& interpreter, Env env = {}) {
    env.emplace_back("COMSPEC", interpreter);
    env.emplace_back("PS1", "$ ");
    VtHarness& vt = start(std::move(env));
    keys({key::Esc});
    vt.sendKeys("o");
    EXPECT_TRUE(vt.waitForText(1, 1, "TEST Z LEKSOTRONU - Dos Shell", kWait)) << vt.screenText();
    EXPECT_TRUE(vt.waitFor([&] { return trimmed(vt.text(3)) != ""; }, kWait)) << vt.screenText();
    vt.waitQuiet(300ms);
    return vt;
  }
  // The trainer started by `/bin/sh -c script`, a session of the user's around it, with `interpreter`
  // as its shell: past the title, the exit menu's shell opened. True once its banner shows.
  bool openShellFrom(const std::string& script, const std::string& interpreter) {
    Launch l;
    l.program = "/bin/sh";
    l.args = {"-c", script};
    l.env = {{"HOME", dir_}, {"COMSPEC", interpreter}, {"PS1", "$ "}};
    VtHarness& vt = launch(std::move(l));
    passTitle([&] { return inMainMenu(); }, {.timeout = kWait, .quiet = 200ms});
    keys({key::Esc});
    vt.sendKeys("o");
    return vt.waitForText(1, 1, "TEST Z LEKSOTRONU - Dos Shell", kWait);
  }
  // Runs a command line in the shell and waits for a line of output that reads `expected`.
  void run(const std::string& line, const std::string& expected) {
    vt_->sendKeys(line + "\r");
    EXPECT_TRUE(vt_->waitFor([&] { return rowShown(expected); }, kWait)) << line << "\n" << vt_->screenText();
  }
  bool backInMainMenu() {
    return vt_->waitFor([&] { return inMainMenu() && vt_->altScreen(); }, kWait);
  }
  // The shell waits at its prompt (`prompt` alone on the last row written): keys typed before it
  // would be echoed ahead of the prompt, and the output of the next command would share its row.
  bool atPrompt(const std::string& prompt) {
    return vt_->waitFor(
        [&] {
          for (int r = vt_->rows(); r >= 1; --r)
            if (const std::string t = trimmed(vt_->text(r)); !t.empty()) return t == prompt;
          return false;
        },
        kWait);
  }
  std::string shellFile(const std::string& name, const std::string& text) {
    write(name, text);
    ::chmod(path(name).c_str(), 0755);
    return path(name).string();
  }
};

TEST_F(Shell, AResizeInsideTheShellIsSeenWhenItEnds) {
  VtHarness& vt = openShell("/bin/sh");
  vt.resize(20, 70);
  vt.waitQuiet(200ms);
  vt.sendKeys("exit\r");
  ASSERT_TRUE(vt.waitForText(1, 1, "Okno terminala jest za małe.", kWait)) << vt.screenText();
  vt.waitQuiet();
  EXPECT_EQ(trimmed(vt.text(2)), "Potrzeba 80 kolumn i 25 wierszy, a okno ma 70 kolumn i 20 wierszy.");
  vt.resize(25, 80);
  ASSERT_TRUE(backInMainMenu()) << vt.screenText();
}

// Programs run in the shell may leave the terminal's normal screen on: the trainer takes its own
// screen back. The shell runs on the normal screen: what the user had there before is scrolled into
// the terminal's history, and at the end the normal screen holds the shell's session, not the
// pager's screen nor the trainer's.
struct Leaver {
  const char* name;
  const char* program;        // that must be installed
  std::string line;           // typed in the shell
  std::string_view thenType;  // once `showing` is on the screen
  const char* showing;
};

void PrintTo(const Leaver& l, std::ostream* os) { *os << l.name; }

class LeavingTheAltScreen : public Shell, public ::testing::WithParamInterface<Leaver> {};

TEST_P(LeavingTheAltScreen, TheTrainerHasItsScreenAgainAfterTheShell) {
  const Leaver& c = GetParam();
  if (::access(c.program, X_OK) != 0) GTEST_SKIP() << c.program << " is not installed";
  ASSERT_TRUE(openShellFrom("printf 'the user was here\\n'; exec " LK_BINARY_DIR "/leksotron", "/bin/sh"))
      << vt_->screenText();
  VtHarness& vt = *vt_;
  vt.waitQuiet(300ms);
  vt.sendKeys(c.line + "; exit\r");
  if (!c.thenType.empty()) {
    ASSERT_TRUE(vt.waitForTextAnywhere(c.showing, kWait)) << vt.screenText();
    vt.waitQuiet(200ms);
    vt.sendKeys(c.thenType);
  }
  ASSERT_TRUE(backInMainMenu()) << vt.screenText();
  vt.waitQuiet(300ms);
  EXPECT_EQ(vt.text(23, 2, 79), "    Wybór: PgUp, PgDn, Home, End lub →, ←, potwierdzenie ENTER, ESC - Exit    ");
  EXPECT_EQ(vt.cgaBackground(12, 40), 7);
  EXPECT_FALSE(vt.cursorVisible());

  keys({key::Esc, "w"});
  ASSERT_TRUE(vt.waitExit(kWait));
  EXPECT_EQ(vt.exitCode(), 0);
  EXPECT_FALSE(vt.altScreen());
  const std::vector<std::string>& history = vt.scrollback();
  EXPECT_NE(std::find(history.begin(), history.end(), "the user was here"), history.end())
      << "the user's own screen is not kept in the history";
  EXPECT_EQ(trimmed(vt.text(1)), "TEST Z LEKSOTRONU - Dos Shell") << vt.screenText();
  EXPECT_EQ(trimmed(vt.text(3)), "$ " + c.line + "; exit") << vt.screenText();
  const std::string shown = vt.screenText();
  EXPECT_EQ(shown.find("Wybór"), std::string::npos) << "the trainer's screen is left on the normal screen\n" << shown;
  if (c.thenType.empty()) return;
  EXPECT_EQ(shown.find(c.showing), std::string::npos) << "the pager's screen is left\n" << shown;
}

INSTANTIATE_TEST_SUITE_P(Programs, LeavingTheAltScreen,
                         ::testing::Values(Leaver{"TputRmcup", "/usr/bin/tput", "tput rmcup", "", ""},
                                           Leaver{"Less", "/usr/bin/less", "less ZASADY.TXT", "q", "Zasada druga."}),
                         [](const auto& p) { return std::string(p.param.name); });

// Where the terminal has no alternate screen, the ending's cleared screen is what stays.
TEST_F(TrainerTerminal, WithoutAnAlternateScreenTheEndingClearsWhatWasShown) {
  VtHarness& vt = start({{"TERM", "vt220"}});
  keys({key::Esc, "w"});
  ASSERT_TRUE(vt.waitExit(kWait));
  EXPECT_EQ(vt.exitCode(), 0);
  EXPECT_EQ(vt.screenText().find("TEST Z LEKSOTRONU"), std::string::npos) << vt.screenText();
  EXPECT_EQ(vt.screenText().find("Wybór"), std::string::npos) << vt.screenText();
}

// Listed from inside the shell, on its screen: nothing but the terminal (and the script it reads).
// The user's next prompt comes below the shell's session, not over it on the line where the
// trainer was started: taking the trainer's screen back must not move the cursor on the normal one.
TEST_F(Shell, AtTheEndTheCursorIsBelowTheShellsSession) {
  ASSERT_TRUE(openShellFrom("printf 'the user was here\\n'; exec " LK_BINARY_DIR "/leksotron", "/bin/sh"))
      << vt_->screenText();
  VtHarness& vt = *vt_;
  vt.waitQuiet(300ms);
  vt.sendKeys("echo one; echo two; echo three; exit\r");
  ASSERT_TRUE(backInMainMenu()) << vt.screenText();
  vt.waitQuiet(300ms);
  keys({key::Esc, "w"});
  ASSERT_TRUE(vt.waitExit(kWait));
  ASSERT_EQ(trimmed(vt.text(6)), "three") << vt.screenText();
  EXPECT_EQ(vt.cursor(), std::make_pair(7, 1)) << vt.screenText();
}

TEST_F(Shell, NoDescriptorOfTheTrainerReachesTheShell) {
  const std::string lister =
      shellFile("lister",
                "#!/bin/sh\n"
                "for f in /proc/$$/fd/*; do printf 'fd %s ' \"${f##*/}\"; readlink \"$f\" || echo gone; done\n"
                "echo listed\nread line\n");
  VtHarness& vt = start({{"COMSPEC", lister}});
  keys({key::Esc});
  vt.sendKeys("o");
  ASSERT_TRUE(vt.waitFor([&] { return rowShown("listed"); }, kWait)) << vt.screenText();
  std::string terminal;
  std::vector<int> numbers;
  for (int r = 3; r <= 25; ++r) {
    std::string line = trimmed(vt.text(r));
    if (line.rfind("fd ", 0) != 0) continue;
    int fd = std::stoi(line.substr(3));
    std::string target = line.substr(line.find(' ', 3) + 1);
    if (target == lister || target == "gone") continue;  // the script itself; the folder being listed
    numbers.push_back(fd);
    if (fd == 0) terminal = target;
    EXPECT_EQ(target.rfind("/dev/pts/", 0), 0u) << "fd " << fd << " is " << target;
    EXPECT_EQ(target, terminal) << "fd " << fd << " is not the terminal";
  }
  EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2})) << vt.screenText();
  vt.sendKeys("\r");
  ASSERT_TRUE(backInMainMenu()) << vt.screenText();
}

// EXIT in capitals, as the banner asks, and exit, in each shell; the user's own start-up files are
// read as ever.
struct Interpreter {
  const char* name;
  const char* path;
  const char* userFile;  // in HOME
  Env env;               // what leads the shell to it
};

struct ExitCase {
  const Interpreter* shell;
  const char* word;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.shell->name << " " << c.word; }

const Interpreter kInterpreters[] = {
    {"Bash", "/bin/bash", ".bashrc", {}},
    {"Dash", "/bin/dash", ".shinit", {{"ENV", "{HOME}/.shinit"}}},
    {"Sh", "/bin/sh", ".shinit", {{"ENV", "{HOME}/.shinit"}}},
    {"Zsh", "/bin/zsh", ".zshrc", {}},
};

class ExitWord : public Shell, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitWord, LeavesTheShellWithTheUsersStartUpFileRead) {
  const ExitCase& c = GetParam();
  if (::access(c.shell->path, X_OK) != 0) GTEST_SKIP() << c.shell->path << " is not installed";
  write(c.shell->userFile, "PS1='$ '\nuser_mark=read\nalias hello='echo hello from the alias'\n");
  Env env;
  for (auto [k, v] : c.shell->env) {
    if (auto at = v.find("{HOME}"); at != std::string::npos) v.replace(at, 6, dir_);
    env.emplace_back(k, v);
  }
  openShell(c.shell->path, env);
  ASSERT_TRUE(atPrompt("$")) << vt_->screenText();
  run("echo \"mark: $user_mark\"", "mark: read");
  ASSERT_TRUE(atPrompt("$")) << vt_->screenText();
  run("hello", "hello from the alias");
  ASSERT_TRUE(atPrompt("$")) << vt_->screenText();
  vt_->sendKeys(std::string(c.word) + "\r");
  ASSERT_TRUE(backInMainMenu()) << vt_->screenText();
  EXPECT_FALSE(vt_->exited());
}

std::vector<ExitCase> exitCases() {
  std::vector<ExitCase> cases;
  for (const Interpreter& i : kInterpreters)
    for (const char* word : {"EXIT", "exit"}) cases.push_back({&i, word});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Shells, ExitWord, ::testing::ValuesIn(exitCases()), [](const auto& p) {
  return std::string(p.param.shell->name) + (p.param.word[1] == 'X' ? "Capitals" : "Lower");
});

// A shell that stops itself (`suspend`, a stop signal) goes on: the keyboard is never dead. The
// trainer is started as a job of a shell with job control, as from a user's prompt (zsh's `suspend`
// stops the process group it came from, which is then the trainer's).
struct Stopper {
  const char* name;
  const char* path;
  const char* line;
};

void PrintTo(const Stopper& s, std::ostream* os) { *os << s.name; }

class StoppedShell : public Shell, public ::testing::WithParamInterface<Stopper> {};

TEST_P(StoppedShell, GoesOnAndTheKeyboardStaysAlive) {
  const Stopper& c = GetParam();
  if (::access(c.path, X_OK) != 0) GTEST_SKIP() << c.path << " is not installed";
  ASSERT_TRUE(
      openShellFrom("set -m; " LK_BINARY_DIR "/leksotron; echo \"the trainer stopped or ended: $?\"; sleep 30", c.path))
      << vt_->screenText();
  VtHarness& vt = *vt_;
  ASSERT_TRUE(vt.waitFor([&] { return trimmed(vt.text(3)) != ""; }, kWait)) << vt.screenText();
  vt.waitQuiet(300ms);
  vt.sendKeys(std::string(c.line) + "\r");
  vt.waitQuiet(300ms);
  run("echo \"still $((40 + 2))\"", "still 42");
  vt.sendKeys("EXIT\r");
  ASSERT_TRUE(backInMainMenu()) << vt.screenText();
  EXPECT_EQ(vt.screenText().find("the trainer stopped"), std::string::npos) << vt.screenText();
}

INSTANTIATE_TEST_SUITE_P(Shells, StoppedShell,
                         ::testing::Values(Stopper{"BashSuspend", "/bin/bash", "suspend"},
                                           Stopper{"ZshSuspend", "/bin/zsh", "suspend"},
                                           Stopper{"ShStopSignal", "/bin/sh", "kill -STOP $$"}),
                         [](const auto& p) { return std::string(p.param.name); });

// Closing the terminal while the shell runs (after a `suspend` too) ends the shell and the trainer.
struct HangUpCase {
  const char* name;
  const char* before;  // typed in the shell first
};

void PrintTo(const HangUpCase& h, std::ostream* os) { *os << h.name; }

class HangUpInTheShell : public Shell, public ::testing::WithParamInterface<HangUpCase> {};

TEST_P(HangUpInTheShell, EndsTheShellAndTheTrainer) {
  const HangUpCase& c = GetParam();
  VtHarness& vt = openShell("/bin/bash");
  vt.sendKeys(std::string("echo $$ > '") + path("shell.pid").string() + "'\r");
  ASSERT_TRUE(vt.waitFor([&] { return read("shell.pid").size() > 1; }, kWait));
  const std::string shell = "/proc/" + std::to_string(std::stoi(read("shell.pid")));
  ASSERT_TRUE(fs::exists(shell));
  if (c.before[0] != '\0') {
    vt.sendKeys(std::string(c.before) + "\r");
    vt.waitQuiet(300ms);
  }
  vt.hangUp();
  ASSERT_TRUE(vt.waitExit(kWait)) << "the trainer is left behind";
  EXPECT_EQ(vt.exitCode(), 128 + SIGHUP);
  bool gone = false;
  for (int i = 0; i < 300 && !gone; ++i) {
    gone = !fs::exists(shell);
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone) << "the shell is left behind";
}

INSTANTIATE_TEST_SUITE_P(States, HangUpInTheShell,
                         ::testing::Values(HangUpCase{"AtThePrompt", ""}, HangUpCase{"AfterSuspend", "suspend"},
                                           HangUpCase{"RunningAProgram", "sleep 60"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace lk::e2e
