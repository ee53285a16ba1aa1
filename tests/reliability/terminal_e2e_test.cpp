// The real trainer in a pseudo-terminal, ended from outside while each of its screens runs, and
// shrunk below 80x25 in the middle of a test: the terminal is left as it was found, the data files
// whole, and a test in progress goes on where it was.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TrainerInTerminal.h"

namespace lk::reliability {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kRight = "\x1b[C";
constexpr std::string_view kDown = "\x1b[B";
constexpr std::string_view kEnter = "\r";
constexpr std::string_view kEsc = "\x1b";
constexpr std::string_view kF1 = "\x1bOP";
constexpr std::string_view kLeaveAltScreen = "\x1b[?1049l";

// Three tests of our own; test 1, «Ula kupił góry», has three gaps of u/ó.
const std::string kCollection =
    "1,\"@\"\r\n1,\"Ula kupi\x92 g\xa2ry\"\r\n1,\"*\"\r\n"
    "2,\"@\"\r\n2,\"Chata nad rzek\x86\"\r\n2,\"*\"\r\n"
    "3,\"@\"\r\n3,\"Morze i \xa7"
    "aba\"\r\n3,\"*\"\r\n";
const std::string kCounter = "3\r\n";
const std::string kRules = "Zasada pierwsza.\r\n*\r\nZasada druga.\r\n*\r\n";

class Trainer : public TrainerInTerminal {
 protected:
  Trainer() : TrainerInTerminal("/tmp/lk-terminal-XXXXXX") {}
  void SetUp() override {
    TrainerInTerminal::SetUp();
    if (HasFatalFailure()) return;
    write("TEST.TXT", kCollection);
    write("RAPORT", kCounter);
    write("ZASADY.TXT", kRules);
  }
  void expectFilesWhole() {
    EXPECT_EQ(read("TEST.TXT"), kCollection);
    EXPECT_EQ(read("RAPORT"), kCounter);
    EXPECT_EQ(read("ZASADY.TXT"), kRules);
    EXPECT_FALSE(fs::exists(fs::path(dir_) / "TEST.TMP"));
  }
  // Each key once the previous one has been taken and drawn.
  void keys(const std::vector<std::string_view>& ks) {
    for (std::string_view k : ks) {
      vt_->sendKeys(k);
      vt_->waitQuiet(150ms);
    }
  }
};

// ---- Ended from outside ----

struct Place {
  const char* name;
  std::vector<std::string_view> keys;  // from the main menu
  const char* shown;                   // a text the screen shows once it is there
};

const Place kPlaces[] = {
    {"MainMenu", {}, "TEST Z LEKSOTRONU"},
    {"KindBox", {kEnter}, "Rodzaj testu"},
    {"NumberEntry", {kEnter, kEnter}, "Testów jest"},
    {"Answering", {kEnter, kEnter, "1\r", kEnter, "u"}, "F1/F2 - pomoc"},
    {"Rules", {kRight, kEnter}, "ZASADY PISOWNI"},
    {"Editor", {kRight, kRight, kEnter, kEnter, "Nowy tekst"}, "ESC - koniec wprowadzania tekstu."},
    {"Deletion", {kRight, kRight, kEnter, kDown, kEnter, "2"}, "Podaj numer testu do usunięcia:"},
    {"Help", {kF1}, "Objaśnienie"},
    {"ExitMenu", {kEsc}, "OS Shell"},
};

enum class Ending { Terminate, HangUpSignal, Interrupt, CloseTerminal };

struct EndCase {
  const Place* place;
  Ending ending;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.place->name; }

class EndedFromOutside : public Trainer, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndedFromOutside, LeavesTheTerminalRestoredAndTheFilesWhole) {
  const EndCase& c = GetParam();
  VtHarness& t = start();
  keys(c.place->keys);
  ASSERT_TRUE(t.waitForTextAnywhere(c.place->shown, kWait)) << t.screenText();
  ASSERT_FALSE(t.lineMode()) << "the program has the terminal in its own modes";
  const std::size_t before = t.rawOutput().size();
  if (c.ending == Ending::CloseTerminal) {
    t.hangUp();
    ASSERT_TRUE(t.waitExit(kWait)) << "the program did not end";
    EXPECT_EQ(t.exitCode(), 128 + SIGHUP);
    expectFilesWhole();
    return;
  }
  const int sig = c.ending == Ending::Terminate ? SIGTERM : c.ending == Ending::HangUpSignal ? SIGHUP : SIGINT;
  t.kill(sig);
  ASSERT_TRUE(t.waitExit(kWait)) << "the program did not end";
  EXPECT_EQ(t.exitCode(), 128 + sig);
  EXPECT_TRUE(t.lineMode()) << "the terminal's modes are back";
  EXPECT_NE(t.rawOutput().find(kLeaveAltScreen, before), std::string::npos) << "the terminal's own screen is back";
  expectFilesWhole();
}

std::vector<EndCase> endCases() {
  std::vector<EndCase> cases;
  for (const Place& p : kPlaces)
    for (Ending e : {Ending::Terminate, Ending::HangUpSignal}) cases.push_back({&p, e});
  cases.push_back({&kPlaces[3], Ending::Interrupt});
  for (int place : {3, 5, 6}) cases.push_back({&kPlaces[place], Ending::CloseTerminal});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Screens, EndedFromOutside, ::testing::ValuesIn(endCases()), [](const auto& p) {
  const EndCase& c = p.param;
  const char* how = c.ending == Ending::Terminate      ? "Sigterm"
                    : c.ending == Ending::HangUpSignal ? "Sighup"
                    : c.ending == Ending::Interrupt    ? "Sigint"
                                                       : "TerminalClosed";
  return std::string(c.place->name) + how;
});

// ---- Stopped from outside ----

// The process's state as /proc gives it: 'T' while it is stopped.
char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t after = line.rfind(')');
  return after == std::string::npos || after + 2 >= line.size() ? '?' : line[after + 2];
}

// The first child of `pid`, once it has one; -1 until then.
pid_t childOf(pid_t pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t child = -1;
  return children >> child ? child : -1;
}

// `kill -TSTP` while a test runs, the trainer started from a shell with job control: it stops as a
// job does, leaving the terminal to the shell (its modes and normal screen back), and `fg` brings
// the screen back as it was, its cursor too, the test going on; so again in the main menu, where
// the cursor is hidden. (A stop is only possible so: the kernel discards SIGTSTP sent to a process
// group that no shell watches.)
TEST_F(Trainer, StoppedInATestItGivesTheTerminalBackAndGoesOnWhenContinued) {
  e2e::Launch l;
  l.program = "/usr/bin/bash";
  l.args = {"-c", "set -m; " LK_BINARY_DIR "/leksotron; echo stopped-1; read -r _; fg; echo stopped-2; read -r _; fg"};
  l.env = {{"HOME", dir_}, {"SHELL", "/bin/sh"}};
  if (!fs::exists(l.program)) GTEST_SKIP() << "no bash for the job control";
  VtHarness& t = launch(std::move(l));
  passTitle([&] { return inMainMenu(); }, {.timeout = kWait, .quiet = kQuiet});
  const pid_t trainer = childOf(t.pid());
  ASSERT_GT(trainer, 0);
  auto stopAndContinue = [&](const std::string& stopped) {
    const std::string before = t.screenText();
    const std::pair<int, int> cursor = t.cursor();
    const bool visible = t.cursorVisible();
    const std::size_t shown = t.rawOutput().size();
    ASSERT_EQ(::kill(trainer, SIGTSTP), 0);
    ASSERT_TRUE(t.waitForTextAnywhere(stopped, kWait)) << t.screenText();
    EXPECT_EQ(processState(trainer), 'T');
    EXPECT_TRUE(t.lineMode()) << "the shell's modes are back while it is stopped";
    EXPECT_FALSE(t.altScreen());
    EXPECT_TRUE(t.cursorVisible());
    EXPECT_NE(t.rawOutput().find(kLeaveAltScreen, shown), std::string::npos);
    t.sendKeys("\r");  // the shell's `fg`
    ASSERT_TRUE(t.waitFor([&] { return t.screenText() == before; }, kWait)) << t.screenText();
    t.waitQuiet(kQuiet);
    EXPECT_FALSE(t.lineMode()) << "the trainer has the terminal in its own modes again";
    EXPECT_TRUE(t.altScreen());
    EXPECT_EQ(t.cursor(), cursor);
    EXPECT_EQ(t.cursorVisible(), visible);
  };
  keys({kEnter, kEnter, "1\r"});
  ASSERT_TRUE(t.waitForTextAnywhere("_la k_pi\xc5\x82 g_ry", kWait)) << t.screenText();
  keys({kEnter, "U"});
  ASSERT_NE(t.screenText().find("Ula k_pi\xc5\x82 g_ry"), std::string::npos) << t.screenText();
  ASSERT_TRUE(t.cursorVisible()) << "a gap shows the cursor";
  stopAndContinue("stopped-1");
  keys({"u", "a"});
  ASSERT_TRUE(t.waitForTextAnywhere("Zrobiłeś  1  błąd !", kWait)) << t.screenText();
  t.sendKeys(kEsc);
  ASSERT_TRUE(t.waitFor([&] { return inMainMenu(); }, kWait)) << t.screenText();
  t.waitQuiet(kQuiet);
  ASSERT_FALSE(t.cursorVisible()) << "the main menu hides the cursor";
  stopAndContinue("stopped-2");
  keys({kRight});
  EXPECT_TRUE(inMainMenu()) << t.screenText();
  expectFilesWhole();
}

// A stop sent while its own shell has the terminal is the shell's business: the trainer goes on
// waiting for it, and the shell keeps the terminal, in its modes and on the normal screen. Once the
// shell has ended, a stop is the trainer's again: it gives the terminal back and comes back on `fg`.
TEST_F(Trainer, AStopWhileItsShellRunsLeavesTheTerminalToTheShell) {
  e2e::Launch l;
  l.program = "/usr/bin/bash";
  // The outer shell waits rather than reads, so that every key typed goes to the trainer.
  l.args = {"-c", "set -m; " LK_BINARY_DIR "/leksotron; echo stopped-1; sleep 1; fg"};
  l.env = {{"HOME", dir_}, {"SHELL", "/bin/sh"}, {"PS1", "$ "}};
  if (!fs::exists(l.program)) GTEST_SKIP() << "no bash for the job control";
  VtHarness& t = launch(std::move(l));
  passTitle([&] { return inMainMenu(); }, {.timeout = kWait, .quiet = kQuiet});
  const pid_t trainer = childOf(t.pid());
  ASSERT_GT(trainer, 0);
  keys({kEsc, "o"});
  ASSERT_TRUE(t.waitForTextAnywhere("Wpisz EXIT", kWait)) << t.screenText();
  t.waitQuiet(kQuiet);
  const std::size_t shown = t.rawOutput().size();
  ASSERT_EQ(::kill(trainer, SIGTSTP), 0);
  // The line typed and the shell's answer to it: the shell still reads and runs lines.
  const auto answered = [&] {
    const std::string text = t.screenText();
    const std::size_t typed = text.find("echo first-line");
    return typed != std::string::npos && text.find("first-line", typed + 15) != std::string::npos;
  };
  t.sendKeys("echo first-line\r");
  ASSERT_TRUE(t.waitFor(answered, kWait)) << t.screenText();
  t.waitQuiet(kQuiet);
  EXPECT_NE(processState(trainer), 'T');
  EXPECT_EQ(t.screenText().find("stopped-1"), std::string::npos) << t.screenText();
  EXPECT_EQ(t.rawOutput().find(kLeaveAltScreen, shown), std::string::npos) << "the stop wrote to the shell's terminal";
  EXPECT_TRUE(t.lineMode()) << "the shell's modes are kept";
  EXPECT_FALSE(t.altScreen());

  t.sendKeys("exit\r");
  ASSERT_TRUE(t.waitFor([&] { return inMainMenu(); }, kWait)) << t.screenText();
  t.waitQuiet(kQuiet);
  const std::string menu = t.screenText();
  ASSERT_EQ(::kill(trainer, SIGTSTP), 0);
  ASSERT_TRUE(t.waitForTextAnywhere("stopped-1", kWait)) << t.screenText();
  EXPECT_EQ(processState(trainer), 'T');
  EXPECT_FALSE(t.altScreen());
  // A second later the outer shell's `fg`.
  ASSERT_TRUE(t.waitFor([&] { return t.screenText() == menu; }, kWait)) << t.screenText();
  EXPECT_TRUE(t.altScreen());
  EXPECT_FALSE(t.lineMode());
  expectFilesWhole();
}

// ---- Resized ----

TEST_F(Trainer, ATestGoesOnAfterTheTerminalWasTooSmallForAWhile) {
  VtHarness& t = start();
  keys({kEnter, kEnter, "1\r"});
  ASSERT_TRUE(t.waitForTextAnywhere("_la k_pi\xc5\x82 g_ry", kWait)) << t.screenText();
  keys({kEnter, "U"});
  const std::string before = t.screenText();
  ASSERT_NE(before.find("Ula k_pi\xc5\x82 g_ry"), std::string::npos) << before;

  t.resize(20, 70);
  ASSERT_TRUE(t.waitForTextAnywhere("za małe", kWait)) << t.screenText();
  t.sendKeys("x");  // typed while the screen cannot be seen: not taken as an answer
  t.waitQuiet(kQuiet);
  t.resize(25, 80);
  ASSERT_TRUE(t.waitFor([&] { return t.screenText() == before; }, kWait)) << t.screenText();

  t.resize(24, 80);  // one row short is too small as well
  ASSERT_TRUE(t.waitForTextAnywhere("za małe", kWait)) << t.screenText();
  t.resize(25, 80);
  ASSERT_TRUE(t.waitFor([&] { return t.screenText() == before; }, kWait)) << t.screenText();

  // The two gaps left: one right, one wrong (a faultless test would first play its long tune). The
  // letter typed while the screen was too small has not been counted.
  keys({"u", "a"});
  ASSERT_TRUE(t.waitForTextAnywhere("Zrobiłeś  1  błąd !", kWait)) << t.screenText();
  t.sendKeys(kEsc);
  ASSERT_TRUE(t.waitFor([&] { return inMainMenu(); }, kWait)) << t.screenText();
  expectFilesWhole();
}

}  // namespace
}  // namespace lk::reliability
