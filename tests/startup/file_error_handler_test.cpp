// The file error handler reached the way a user reaches it: a screen does something with the files,
// the file layer fails for real (or through the fault seam, for what this machine cannot make), and
// the red box tells what happened; then the main menu comes back, or the program ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "frame/Program.h"
#include "frame/Screens.h"
#include "furniture/Restart.h"
#include "platform/backends/PosixFileSystem.h"
#include "platform/testkit/FaultyFileSystem.h"
#include "platform/testkit/Scenario.h"
#include "startup/FrameRecorder.h"
#include "startup/ScreenChecks.h"
#include "support/Cases.h"
#include "support/MainMenuProbe.h"

namespace lk {
namespace {

using Call = FaultyFileSystem::Call;
using Fault = FaultyFileSystem::Fault;

// ---- what the user sees ----

struct Shown {
  int row, col;
  const char* text;
};
using Message = std::array<Shown, 3>;

const Message kDiskFull{
    {{13, 30, "Brak miejsca na dysku !"}, {14, 33, "Musisz coś usunąć"}, {15, 29, "Naciśnij dowolny klawisz"}}};
const Message kWriteProtected{
    {{13, 30, "Dyskietka zabezpieczona"}, {14, 35, "przed zapisem."}, {15, 29, "Naciśnij dowolny klawisz"}}};
const Message kFilesProtected{
    {{13, 30, "Zbiory są zabezpieczone"}, {14, 35, "przed zapisem."}, {15, 29, "Naciśnij dowolny klawisz"}}};
const Message kDriveNotReady{
    {{13, 32, "Zamknij stację dysków"}, {14, 32, "         i"}, {15, 29, "Naciśnij dowolny klawisz"}}};
const Message kDirectoryGone{
    {{13, 29, "Po wyjściu do  Dos Shell"}, {14, 29, "zamknięty został katalog"}, {15, 29, "        TEST.LEK"}}};
const Message kGeneral{
    {{13, 30, "Brak miejsca w pamięci"}, {14, 29, "Uruchom program ponownie"}, {15, 29, "Naciśnij dowolny klawisz"}}};

void expectMessage(const Screen& s, const Message& m) {
  EXPECT_TRUE(check::messageBoxAt(s, 12, 25));
  for (const Shown& line : m) {
    EXPECT_EQ(check::shownAt(s, line.row, line.col, line.text), line.text);
    EXPECT_TRUE(check::coloured(s, line.row, line.col, line.col + check::cells(line.text) - 1, 15, 4)) << line.text;
  }
}

// The next call of a kind fails with an errno (only calls on `name`, when one is given).
Fault failing(Call call, int error, std::string name = {}) {
  Fault f{};
  f.call = call;
  f.error = error;
  f.name = std::move(name);
  return f;
}
Fault onWrite(int error) { return failing(Call::Write, error); }
Fault onOpen(int error) { return failing(Call::Open, error); }
Fault shortWrite(std::size_t keep) {
  Fault f = failing(Call::Write, 0);
  f.shortWrite = keep;
  return f;
}

// ---- the screens that fail: each does one thing with the files and would then restart ----

void appendToCollection(Pc& pc) {
  pc.disk.openFile("TEST.TXT", 'A', 1);
  pc.disk.writeString(1, "Ala ma kota");
  pc.disk.endRecord(1);
  enterMainMenu(pc);
}

void readRules(Pc& pc) {
  pc.disk.openFile("ZASADY.TXT", 'I', 1);
  pc.disk.readLine(1);
  enterMainMenu(pc);
}

void readCount(Pc& pc) {
  pc.disk.openFile("RAPORT", 'I', 1);
  pc.disk.readNumber(1);
  enterMainMenu(pc);
}

void openShell(Pc& pc) {
  pc.runShell("");
  enterMainMenu(pc);
}

// A fault-injecting file system that owns the real one under it.
struct OwningFaulty : FaultyFileSystem {
  explicit OwningFaulty(std::unique_ptr<PosixFileSystem> real) : FaultyFileSystem(*real), real_(std::move(real)) {}
  std::unique_ptr<PosixFileSystem> real_;
};

// The main menu with the failing screen behind " Wybór testu " (ENTER on the first item).
class FileErrors : public ::testing::Test {
 protected:
  void startWith(Destinations::Screen failing) {
    go_.chooseTestKind = std::move(failing);
    go_.fileErrorHandler = fileErrorHandler;
    s.start([this](Pc& pc) { return runProgram(pc, go_); });
  }
  void runTheFailingScreen() {
    s.clearTones();
    s.press(keys::Enter);
  }
  void expectMainMenuAgain() {
    ASSERT_FALSE(s.ended());
    EXPECT_TRUE(probe::mainScreenShown(s.screen()));
    EXPECT_EQ(probe::highlightedItem(s.screen()), 1);
    EXPECT_EQ(s.pc().disk.openCount(), 0);
    EXPECT_FALSE(s.pc().handlerRunning()) << "the next failure is taken by the handler again";
  }

  Destinations go_;
  FaultyFileSystem* faulty = nullptr;
  Scenario s{[this](const std::filesystem::path& dir) -> std::unique_ptr<FileSystem> {
    auto fs = std::make_unique<OwningFaulty>(std::make_unique<PosixFileSystem>(dir.string()));
    faulty = fs.get();
    return fs;
  }};
};

// ---- every screen that waits for a key, from the failure that leads there ----

enum class Then { Restart, End };

struct Case {
  const char* name;
  Destinations::Screen screen;
  std::optional<Fault> fault;
  int shellFailure;  // the command interpreter cannot be started, with this number
  const Message* message;
  Key key;
  Then then;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HandlerScreens : public FileErrors, public ::testing::WithParamInterface<Case> {};

TEST_P(HandlerScreens, ShowTheirMessageAndGoOnAfterAKey) {
  const Case& c = GetParam();
  s.writeFile("TEST.TXT", "");
  s.writeFile("RAPORT", "");  // present, but with no number in it
  startWith(c.screen);
  if (c.fault) faulty->arm(*c.fault);
  s.shell().failWith = c.shellFailure;

  runTheFailingScreen();
  ASSERT_FALSE(s.ended());
  expectMessage(s.screen(), *c.message);
  EXPECT_EQ(s.frequencies(), std::vector<double>{500}) << "the box opens with the error beep";

  s.press(c.key);
  if (c.then == Then::Restart) {
    expectMainMenuAgain();
  } else {
    ASSERT_TRUE(s.ended());
    EXPECT_EQ(s.result().exitCode, 0);
    EXPECT_EQ(s.shell().roots, 1) << "the program leaves through CD\\";
    EXPECT_TRUE(check::clearedTo(s.screen(), 15, 0));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HandlerScreens,
    ::testing::Values(
        Case{"NoSpaceLeft", appendToCollection, onWrite(ENOSPC), 0, &kDiskFull, keys::F1, Then::Restart},
        Case{"QuotaExceeded", appendToCollection, onWrite(EDQUOT), 0, &kDiskFull, Key::ch('x'), Then::Restart},
        Case{"DiskTookOnlyPart", appendToCollection, shortWrite(3), 0, &kDiskFull, keys::Enter, Then::Restart},
        Case{"ReadOnlyFileSystem", appendToCollection, onOpen(EROFS), 0, &kWriteProtected, keys::Esc, Then::Restart},
        Case{"AccessDenied", appendToCollection, onOpen(EACCES), 0, &kFilesProtected, keys::Down, Then::Restart},
        Case{"NotPermitted", appendToCollection, onOpen(EPERM), 0, &kFilesProtected, Key::ch(' '), Then::Restart},
        Case{"NoSuchDevice", appendToCollection, onOpen(ENODEV), 0, &kDriveNotReady, keys::F2, Then::Restart},
        Case{"NoMedium", appendToCollection, onOpen(ENOMEDIUM), 0, &kDriveNotReady, Key::ch('1'), Then::Restart},
        Case{"MediaError", appendToCollection, onWrite(EIO), 0, &kGeneral, Key::ch('x'), Then::End},
        Case{"PathNotFound", appendToCollection, onOpen(ENOTDIR), 0, &kGeneral, keys::F1, Then::End},
        Case{"ReadPastTheEnd", readCount, std::nullopt, 0, &kGeneral, keys::Enter, Then::End},
        Case{"NoMemoryForTheShell", openShell, std::nullopt, 7, &kGeneral, keys::Esc, Then::End}),
    caseName);

TEST_F(FileErrors, AReadOnlyCollectionShowsTheProtectedFilesScreen) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write to a read-only file; the fault seam covers this case";
  s.writeFile("TEST.TXT", "");
  ASSERT_EQ(chmod((s.dir() / "TEST.TXT").c_str(), 0444), 0);
  startWith(appendToCollection);
  runTheFailingScreen();
  expectMessage(s.screen(), kFilesProtected);
  s.press(Key::ch('x'));
  expectMainMenuAgain();
}

// ---- the scratch file on a full disk ----

TEST_F(FileErrors, AFullDiskRemovesTheScratchFileAndIsFineWithoutIt) {
  s.writeFile("TEST.TXT", "");
  s.writeFile("dane.tmp", "scratch");  // names are matched without regard to case
  startWith(appendToCollection);

  faulty->arm(onOpen(EROFS));  // another failure leaves it alone
  runTheFailingScreen();
  expectMessage(s.screen(), kWriteProtected);
  EXPECT_TRUE(s.exists("dane.tmp"));
  s.press(Key::ch('x'));

  faulty->clearFaults();
  faulty->diskFullFrom(1);
  runTheFailingScreen();
  expectMessage(s.screen(), kDiskFull);
  EXPECT_FALSE(s.exists("dane.tmp"));
  s.press(Key::ch('x'));
  expectMainMenuAgain();

  // The disk is still full and the scratch file is gone: the same screen, no failure of its own.
  runTheFailingScreen();
  expectMessage(s.screen(), kDiskFull);
  s.press(Key::ch('x'));
  expectMainMenuAgain();
}

// ---- key traps that the failed screen left on ----

TEST_F(FileErrors, AnyKeyMeansAnyKeyEvenWithTheFailedScreensTrapsOn) {
  int trapRuns = 0;
  s.writeFile("TEST.TXT", "");
  startWith([&trapRuns](Pc& pc) {
    pc.keyboard.setKeyTrap(1, [&trapRuns] { ++trapRuns; });
    pc.keyboard.setKeyTrap(2, [&trapRuns] { ++trapRuns; });
    pc.keyboard.keyTrapOn(1);
    pc.keyboard.keyTrapOn(2);
    appendToCollection(pc);
  });
  faulty->diskFullFrom(1);
  runTheFailingScreen();
  expectMessage(s.screen(), kDiskFull);
  s.press(keys::F2);
  EXPECT_EQ(trapRuns, 0);
  expectMainMenuAgain();
}

// ---- a second failure while the handler runs ----

TEST_F(FileErrors, AFailureInsideTheHandlerEndsWithTheFatalReport) {
  s.writeFile("TEST.TXT", "");
  s.writeFile("DANE.TMP", "scratch");
  startWith(appendToCollection);
  faulty->diskFullFrom(1);
  faulty->arm(failing(Call::Unlink, EIO, "DANE.TMP"));

  runTheFailingScreen();
  ASSERT_TRUE(s.ended());
  EXPECT_THAT(s.result().farewell, ::testing::MatchesRegex("Error 72  at pgm-ctr:[0-9]+"));
  bool onScreen = false;
  for (int r = 1; r <= Screen::kRows; ++r)
    onScreen = onScreen || s.text(r, 1, 80).find("Error 72  at pgm-ctr:") != std::string::npos;
  EXPECT_TRUE(onScreen);
  EXPECT_FALSE(check::messageBoxAt(s.screen(), 12, 25)) << "no error screen for the second failure";
  EXPECT_EQ(s.pc().disk.openCount(), 0);
  EXPECT_TRUE(s.exists("DANE.TMP"));
}

// ---- the screen that goes by itself ----

TEST(FileNotFoundScreen, StaysFourSecondsWithoutAKeyAndRestarts) {
  FrameRun run;  // no data files at all, as after leaving the directory in the shell
  Destinations go;
  go.chooseTestKind = readRules;
  go.fileErrorHandler = fileErrorHandler;
  run.terminal.add(keys::Enter);
  // Out of keys at the main menu, not at the message: the message did not wait for one.
  EXPECT_EQ(run.run(go).exitCode, ScriptedTerminal::kOutOfKeys);

  const auto& f = run.terminal.frames;
  ASSERT_EQ(f.size(), 3u);
  expectMessage(f[1].screen, kDirectoryGone);
  const double shownFor = static_cast<double>(f[2].shown - f[1].shown) / kTickNs;
  EXPECT_GT(shownFor, 72.0);  // 4 s: 73 ticks, the first one partial
  EXPECT_LE(shownFor, 73.0 + 1e-6);
  EXPECT_TRUE(probe::mainScreenShown(f[2].screen));
  EXPECT_EQ(probe::highlightedItem(f[2].screen), 1);
  EXPECT_EQ(run.pc.disk.openCount(), 0);
  std::vector<ScheduledTone> heard = run.sound.entries();
  ASSERT_GE(heard.size(), 2u);
  EXPECT_EQ(heard[1].frequency, 500);  // the box's error beep, behind the main menu's click
  EXPECT_LT(heard[1].start, f[2].shown);
}

}  // namespace
}  // namespace lk
