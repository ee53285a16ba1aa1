// Start-up as a user meets it: the data files checked in their order, the missing-file message, the
// title box with its shadow, the keys of the title screen, and ENTER pressing the box down on the
// way to the main menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "frame/Program.h"
#include "frame/Screens.h"
#include "frame/TitleTexts.h"
#include "platform/backends/PosixFileSystem.h"
#include "platform/testkit/FaultyFileSystem.h"
#include "platform/testkit/Scenario.h"
#include "startup/FrameRecorder.h"
#include "startup/ScreenChecks.h"
#include "support/Cases.h"
#include "support/MainMenuProbe.h"
#include "support/ScreenPicture.h"

namespace lk {
namespace {

constexpr double kErrorBeep = 500;
const std::vector<std::string> kDataFiles = {"TEST.TXT", "ZASADY.TXT", "RAPORT"};

Destinations trainer() {
  Destinations go;
  go.startUp = startUp;
  go.fileErrorHandler = fileErrorHandler;
  return go;
}

void writeDataFiles(Scenario& s, const std::vector<std::string>& missing = {}) {
  for (const std::string& f : kDataFiles)
    if (std::find(missing.begin(), missing.end(), f) == missing.end()) s.writeFile(f, "");
}

void startTrainer(Scenario& s) {
  s.start([](Pc& pc) { return runProgram(pc, trainer()); });
}

double ticks(Nanos d) { return static_cast<double>(d) / kTickNs; }
constexpr double kSlack = 1e-6;  // a whole number of ticks computed from nanoseconds

// ---- the missing-file message ----

struct MissingCase {
  const char* name;
  std::vector<std::string> missing;
  std::string label;  // the one file reported
  Key key;            // any key ends the program
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class MissingFile : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingFile, ReportsTheFirstOneAndEndsAfterAKey) {
  const MissingCase& c = GetParam();
  Scenario s;
  writeDataFiles(s, c.missing);
  startTrainer(s);
  const Screen& scr = s.screen();

  EXPECT_TRUE(check::messageBoxAt(scr, 12, 24));
  EXPECT_EQ(s.text(13, 29, 50), "W katalogu brak zbioru");
  EXPECT_TRUE(s.coloured(13, 29, 50, 15, 4));
  const int end = 35 + static_cast<int>(c.label.size()) - 1;
  EXPECT_EQ(s.text(14, 35, end), c.label);
  EXPECT_TRUE(s.coloured(14, 35, end, 31, 4)) << "the file name blinks white on red";
  EXPECT_TRUE(s.coloured(14, end + 1, 55, 15, 4));
  EXPECT_EQ(s.text(15, 28, 51), "Naciśnij dowolny klawisz");
  EXPECT_TRUE(s.coloured(15, 28, 51, 15, 4));
  // Over the cleared start-up screen; no title box anywhere.
  for (int r : {1, 8, 11, 18, 25}) EXPECT_TRUE(s.coloured(r, 1, 80, 7, 0)) << r;
  EXPECT_EQ(s.frequencies(), std::vector<double>{kErrorBeep});

  s.press(c.key);
  ASSERT_TRUE(s.ended());
  EXPECT_EQ(s.result().exitCode, 0);
  EXPECT_EQ(s.shell().roots, 1) << "the program leaves through CD\\";
  EXPECT_TRUE(check::clearedTo(scr, 7, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MissingFile,
    ::testing::Values(MissingCase{"Collection", {"TEST.TXT"}, "TEST.TXT !!!", Key::ch('x')},
                      MissingCase{"Rules", {"ZASADY.TXT"}, "ZASADY.TXT !", keys::F1},
                      MissingCase{"Counter", {"RAPORT"}, "RAPORT !!!", keys::Enter},
                      MissingCase{"CollectionAndRules", {"TEST.TXT", "ZASADY.TXT"}, "TEST.TXT !!!", keys::Esc},
                      MissingCase{"RulesAndCounter", {"ZASADY.TXT", "RAPORT"}, "ZASADY.TXT !", keys::Down},
                      MissingCase{"All", kDataFiles, "TEST.TXT !!!", Key::ch(167)}),
    caseName);

// A file that is there but cannot be opened is as good as missing: the trainer cannot work with it.
TEST(StartUp, AFileThatCannotBeOpenedCountsAsMissing) {
  FaultyFileSystem* faulty = nullptr;
  struct Owning : FaultyFileSystem {
    explicit Owning(std::unique_ptr<PosixFileSystem> real) : FaultyFileSystem(*real), real_(std::move(real)) {}
    std::unique_ptr<PosixFileSystem> real_;
  };
  Scenario s([&faulty](const std::filesystem::path& dir) -> std::unique_ptr<FileSystem> {
    auto fs = std::make_unique<Owning>(std::make_unique<PosixFileSystem>(dir.string()));
    FaultyFileSystem::Fault unreadable{};
    unreadable.call = FaultyFileSystem::Call::Open;
    unreadable.error = EIO;
    unreadable.name = "ZASADY.TXT";
    fs->arm(unreadable);
    faulty = fs.get();
    return fs;
  });
  writeDataFiles(s);
  startTrainer(s);
  EXPECT_EQ(faulty->faultsHit(), 1);
  EXPECT_EQ(s.text(14, 35, 46), "ZASADY.TXT !");
  s.press(Key::ch(' '));
  EXPECT_TRUE(s.ended());
}

// ---- the title screen ----

class TitleScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    writeDataFiles(s);  // all three present and empty
    startTrainer(s);
  }
  Scenario s;
};

// White on light grey around the box, and "(ENTER)" blinking yellow on blue.
const Legend kTitleInks = withInks({{'w', 15, 7}, {'e', 23, 1}});

TEST_F(TitleScreen, IsTheRaisedBoxWithItsShadowCellForCell) {
  const Screen& scr = s.screen();
  // The box, 37 by 9 from 8, 22, yellow on blue with the copyright white and "(ENTER)" blinking on
  // its bottom line; its shadow two columns on the right from row 9 and along row 17.
  EXPECT_TRUE(shows(scr, {1, 1}, R"(







                     ┌───────────────────────────────────┐
                     │      S P R A W D Z I A N   Z      │
                     │                                   │
                     │             LEKSOTRONU            │
                     │                                   │
                     │          Zespół Leksotron         │
                     │                                   │
                     │     (C) Projekt Leksotron 2026    │
                     └───────────────────────────(ENTER)─┘








)",
                    R"(
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYwwwwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY##wwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY##wwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY##wwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY##wwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY##wwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY##wwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWYYYYY##wwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwYYYYYYYYYYYYYYYYYYYYYYYYYYYYeeeeeeeYY##wwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwww#####################################wwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww)",
                    kTitleInks));
  // Inside the box only the texts stand on the blank (code 0).
  EXPECT_EQ(scr.codes(10, 23, 57), repeatChar(35, 0));
  EXPECT_EQ(scr.codes(9, 23, 28), repeatChar(6, 0));
  EXPECT_EQ(scr.codes(17, 24, 60), Text(37, '\0'));
  EXPECT_FALSE(scr.cursor().visible);
  EXPECT_TRUE(s.frequencies().empty());
  EXPECT_EQ(s.pc().disk.openCount(), 0) << "the checks leave no file open";
}

TEST_F(TitleScreen, OtherKeysBeepAndPauseEachTime) {
  for (Key k : {keys::F1, keys::Left, Key::ch('a'), Key::ch(' ')}) {
    const Screen before = s.screen();
    s.clearTones();
    const Nanos t0 = s.now();
    s.press(k);
    ASSERT_FALSE(s.ended());
    std::vector<ScheduledTone> t = s.tones();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].frequency, kErrorBeep);
    EXPECT_NEAR(ticksOf(t[0]), 1.0, 1.0 / 32);
    // delay (0.3): five ticks, the first one partial.
    EXPECT_GT(ticks(s.now() - t0), 4.0);
    EXPECT_LE(ticks(s.now() - t0), 5.0 + kSlack);
    for (int r = 1; r <= Screen::kRows; ++r) EXPECT_EQ(s.screen().codes(r), before.codes(r)) << r;
  }
}

TEST_F(TitleScreen, QuickPressesAreEachTakenInTurn) {
  for (Key k : {Key::ch('q'), keys::Up, keys::F3}) s.terminal().press(k);
  ASSERT_TRUE(s.terminal().waitIdle());
  std::vector<ScheduledTone> t = s.tones();
  ASSERT_EQ(t.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(t[i].frequency, kErrorBeep);
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_GT(ticks(t[i].start - t[i - 1].start), 4.0) << "each beep waits for the pause before it";
    EXPECT_LE(ticks(t[i].start - t[i - 1].start), 5.0 + kSlack);
  }
  EXPECT_EQ(s.text(11, 36, 45), "LEKSOTRONU");
}

TEST_F(TitleScreen, EscapeEndsAtOnce) {
  s.press(keys::Esc);
  ASSERT_TRUE(s.ended());
  EXPECT_EQ(s.result().exitCode, 0);
  EXPECT_EQ(s.shell().roots, 1);
  EXPECT_TRUE(check::clearedTo(s.screen(), 7, 0));
  EXPECT_TRUE(s.frequencies().empty());
}

// ---- ENTER: pressed, raised, main menu ----

TEST(TitleEnter, PressesTheBoxDownRaisesItAgainAndOpensTheMainMenu) {
  FrameRun run;
  for (const std::string& f : kDataFiles) run.writeFile(f, "");
  run.terminal.add(keys::Enter);
  run.terminal.add(during(keys::Right));  // typed while the box is down
  EXPECT_EQ(run.run(trainer()).exitCode, ScriptedTerminal::kOutOfKeys) << "it stopped at the main menu's key wait";

  const auto& f = run.terminal.frames;
  ASSERT_EQ(f.size(), 4u);
  const Screen& raised = f[0].screen;
  const Screen& pressed = f[1].screen;
  const Screen& again = f[2].screen;
  const Screen& menu = f[3].screen;
  ASSERT_EQ(raised.glyphs(11, 36, 45), "LEKSOTRONU");

  // Pressed: the box one row down and two columns right, over its own shadow, with "(ENTER)"
  // steady white; where it was and now is not, light grey blanks.
  EXPECT_TRUE(shows(pressed, {7, 21}, R"(


   ┌───────────────────────────────────┐
   │      S P R A W D Z I A N   Z      │
   │                                   │
   │             LEKSOTRONU            │
   │                                   │
   │          Zespół Leksotron         │
   │                                   │
   │     (C) Projekt Leksotron 2026    │
   └───────────────────────────(ENTER)─┘
)",
                    R"(
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
w.....................................wwww
w..YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYww
w..YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYww
w..YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYww
w..YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYww
w..YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYww
w..YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYww
w..YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYww
w..YYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWYYYYYww
w..YYYYYYYYYYYYYYYYYYYYYYYYYYYYWWWWWWWYYww
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww)",
                    kTitleInks));
  EXPECT_EQ(pressed.codes(8, 22, 58), Text(37, '\0'));
  // No shadow: what lies beyond the pressed box is as before.
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(pressed.cell(18, c), raised.cell(18, c)) << c;
  for (int r = 8; r <= 17; ++r) EXPECT_EQ(pressed.codes(r, 61, 62), raised.codes(r, 61, 62)) << r;

  // Raised again: the first title screen, except two blanks below the box's left corner that the
  // pressed box turned from white-on-grey into grey-on-grey (they show the same).
  for (int r = 1; r <= Screen::kRows; ++r) {
    for (int c = 1; c <= Screen::kCols; ++c) {
      if (r == 17 && (c == 22 || c == 23)) {
        EXPECT_EQ(again.cell(r, c).code, 0);
        EXPECT_EQ(again.cell(r, c).background(), 7);
      } else {
        EXPECT_EQ(again.cell(r, c), raised.cell(r, c)) << r << "," << c;
      }
    }
  }

  // Times and tones: 500 Hz as it goes down, half a second, 1000 Hz as it comes up, half a second.
  EXPECT_EQ(f[1].shown, f[0].shown);
  for (std::size_t i : {std::size_t{2}, std::size_t{3}}) {
    EXPECT_GT(ticks(f[i].shown - f[i - 1].shown), 8.0);
    EXPECT_LE(ticks(f[i].shown - f[i - 1].shown), 9.0 + kSlack);
  }
  std::vector<ScheduledTone> heard;
  for (const ScheduledTone& t : run.sound.entries())
    if (t.frequency > 0) heard.push_back(t);
  ASSERT_GE(heard.size(), 2u);
  EXPECT_EQ(heard[0].frequency, 500);
  EXPECT_EQ(heard[0].start, f[1].shown);
  EXPECT_NEAR(ticksOf(heard[0]), 1.0, 1.0 / 32);
  EXPECT_EQ(heard[1].frequency, 1000);
  EXPECT_EQ(heard[1].start, f[2].shown);

  // The main menu, which then took the key typed during the animation.
  EXPECT_TRUE(probe::mainScreenShown(menu));
  EXPECT_EQ(probe::highlightedItem(menu), 2);
  EXPECT_EQ(run.terminal.keysLeft(), 0u);
}

}  // namespace
}  // namespace lk
