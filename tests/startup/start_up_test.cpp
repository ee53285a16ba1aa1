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
#include "support/MainMenuProbe.h"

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

double ticks(Nanos d) {
  return static_cast<double>(d) / kTickNs;
}
constexpr double kSlack = 1e-6;  // a whole number of ticks computed from nanoseconds

// ---- the missing-file message ----

struct MissingCase {
  const char* name;
  std::vector<std::string> missing;
  std::string label;  // the one file reported
  Key key;            // any key ends the program
};

void PrintTo(const MissingCase& c, std::ostream* os) {
  *os << c.name;
}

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
                      MissingCase{
                          "CollectionAndRules", {"TEST.TXT", "ZASADY.TXT"}, "TEST.TXT !!!", keys::Esc},
                      MissingCase{"RulesAndCounter", {"ZASADY.TXT", "RAPORT"}, "ZASADY.TXT !", keys::Down},
                      MissingCase{"All", kDataFiles, "TEST.TXT !!!", Key::ch(167)}),
    [](const auto& c) { return std::string(c.param.name); });

// A file that is there but cannot be opened is as good as missing: the trainer cannot work with it.
TEST(StartUp, AFileThatCannotBeOpenedCountsAsMissing) {
  FaultyFileSystem* faulty = nullptr;
  struct Owning : FaultyFileSystem {
    explicit Owning(std::unique_ptr<PosixFileSystem> real)
        : FaultyFileSystem(*real), real_(std::move(real)) {}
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

TEST_F(TitleScreen, IsTheRaisedBoxWithItsShadowCellForCell) {
  const Screen& scr = s.screen();
  // The frame, 37 by 9 from 8, 22, yellow on blue with a blank inside.
  EXPECT_EQ(scr.codes(8, 22, 58), chr(218) + repeatChar(35, 196) + chr(191));
  for (int r = 9; r <= 15; ++r) {
    EXPECT_EQ(scr.codes(r, 22, 22) + scr.codes(r, 58, 58), chr(179) + chr(179)) << r;
  }
  EXPECT_EQ(scr.codes(16, 22, 49), chr(192) + repeatChar(27, 196));
  EXPECT_EQ(scr.codes(16, 57, 58), chr(196) + chr(217));
  for (int r = 8; r <= 14; ++r) EXPECT_TRUE(s.coloured(r, 22, 58, 14, 9)) << r;
  EXPECT_TRUE(s.coloured(15, 22, 27, 14, 9));
  EXPECT_TRUE(s.coloured(15, 54, 58, 14, 9));
  EXPECT_TRUE(s.coloured(16, 22, 49, 14, 9));
  // The texts.
  EXPECT_EQ(s.text(9, 29, 51), "S P R A W D Z I A N   Z");
  EXPECT_EQ(s.text(11, 36, 45), "LEKSOTRONU");
  EXPECT_EQ(s.text(13, 33, 48), toUtf8(title::kAuthor));
  EXPECT_EQ(s.text(15, 28, 53), toUtf8(title::kCopyright));
  EXPECT_TRUE(s.coloured(15, 28, 53, 15, 9));
  EXPECT_EQ(s.text(16, 50, 56), "(ENTER)");
  EXPECT_TRUE(s.coloured(16, 50, 56, 23, 1)) << "(ENTER) blinks on the bottom line";
  // Inside the box, only the texts stand on the blank: {row, first and last column of its text}.
  struct Span {
    int row, first, last;
  };
  for (Span t : {Span{9, 29, 51}, Span{10, 0, 0}, Span{11, 36, 45}, Span{12, 0, 0}, Span{13, 33, 48},
                 Span{14, 0, 0}, Span{15, 28, 53}}) {
    for (int c = 23; c <= 57; ++c)
      if (c < t.first || c > t.last) {
        EXPECT_EQ(scr.cell(t.row, c).code, 0) << t.row << "," << c;
      }
  }
  // The shadow: two columns on the right from row 9, and row 17 from column 24.
  for (int r = 9; r <= 16; ++r) EXPECT_TRUE(s.coloured(r, 59, 60, 0, 0)) << r;
  EXPECT_TRUE(s.coloured(17, 24, 60, 0, 0));
  EXPECT_EQ(scr.codes(17, 24, 60), Text(37, '\0'));
  // Everything else is the light grey screen.
  EXPECT_TRUE(s.coloured(8, 59, 60, 15, 7));
  EXPECT_TRUE(s.coloured(17, 22, 23, 15, 7));
  EXPECT_TRUE(s.coloured(17, 61, 80, 15, 7));
  for (int r : {1, 7, 18, 25}) EXPECT_TRUE(s.coloured(r, 1, 80, 15, 7)) << r;
  for (int r = 8; r <= 16; ++r) {
    EXPECT_TRUE(s.coloured(r, 1, 21, 15, 7)) << r;
    EXPECT_TRUE(s.coloured(r, 61, 80, 15, 7)) << r;
  }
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
  run.terminal.atKeyWaits = {keys::Enter};
  run.terminal.duringPauses = {keys::Right};  // typed while the box is down
  EXPECT_EQ(run.run(trainer()).exitCode, FrameTerminal::kOutOfKeys)
      << "it stopped at the main menu's key wait";

  const auto& f = run.terminal.frames;
  ASSERT_EQ(f.size(), 4u);
  const Screen& raised = f[0].screen;
  const Screen& pressed = f[1].screen;
  const Screen& again = f[2].screen;
  const Screen& menu = f[3].screen;
  ASSERT_EQ(raised.glyphs(11, 36, 45), "LEKSOTRONU");

  // Pressed: the raised box moved one row down and two columns right, cell for cell, except that
  // "(ENTER)" stops blinking and shows steady white.
  for (int r = 8; r <= 16; ++r) {
    for (int c = 22; c <= 58; ++c) {
      if (r == 16 && c >= 50 && c <= 56) continue;
      EXPECT_EQ(pressed.cell(r + 1, c + 2), raised.cell(r, c)) << r << "," << c;
    }
  }
  EXPECT_EQ(pressed.glyphs(17, 52, 58), "(ENTER)");
  EXPECT_TRUE(check::coloured(pressed, 17, 52, 58, 15, 9));
  // Where the box was and now is not: light grey blanks.
  EXPECT_TRUE(check::coloured(pressed, 8, 22, 58, 7, 7));
  EXPECT_EQ(pressed.codes(8, 22, 58), Text(37, '\0'));
  for (int r = 9; r <= 17; ++r) EXPECT_TRUE(check::coloured(pressed, r, 22, 23, 7, 7)) << r;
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
  EXPECT_EQ(f[1].at, f[0].at);
  for (std::size_t i : {std::size_t{2}, std::size_t{3}}) {
    EXPECT_GT(ticks(f[i].at - f[i - 1].at), 8.0);
    EXPECT_LE(ticks(f[i].at - f[i - 1].at), 9.0 + kSlack);
  }
  std::vector<ScheduledTone> heard;
  for (const ScheduledTone& t : run.sound.entries())
    if (t.frequency > 0) heard.push_back(t);
  ASSERT_GE(heard.size(), 2u);
  EXPECT_EQ(heard[0].frequency, 500);
  EXPECT_EQ(heard[0].start, f[1].at);
  EXPECT_NEAR(ticksOf(heard[0]), 1.0, 1.0 / 32);
  EXPECT_EQ(heard[1].frequency, 1000);
  EXPECT_EQ(heard[1].start, f[2].at);

  // The main menu, which then took the key typed during the animation.
  EXPECT_TRUE(probe::mainScreenShown(menu));
  EXPECT_EQ(probe::highlightedItem(menu), 2);
  EXPECT_TRUE(run.terminal.duringPauses.empty());
}

}  // namespace
}  // namespace lk
