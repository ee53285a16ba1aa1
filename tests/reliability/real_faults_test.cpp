// Faults the machine itself makes, one for each screen of the file error handler: a full disk, a
// read-only file system, a file that may not be changed or deleted, the current directory gone, a
// data file gone, a file the system cannot open at all. The disks are tiny memory file systems
// mounted in a private mount namespace, so nothing outside the test sees them; that needs root, and
// the tests that need it say so and are skipped elsewhere. Each fault shows its screen, and the data
// files are as they were.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "collection/Records.h"
#include "frame/Program.h"
#include "frame/Screens.h"
#include "maintenance/Screens.h"
#include "platform/testkit/Scenario.h"
#include "rules/Screens.h"
#include "spelling/Screens.h"
#include "support/MainMenuProbe.h"
#include "support/SaveLeftovers.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

const std::string kCollection = recordBytes(1, "@") + recordBytes(1, "Ula ma ule.") + recordBytes(1, "*") +
                                recordBytes(2, "@") + recordBytes(2, "Hala i chata.") + recordBytes(2, "*");
const std::string kCounter = countBytes(2);
const std::string kRules = "Zasada.\r\n*\r\n";

Destinations allScreens() {
  Destinations go;
  go.chooseTestKind = chooseTestKind;
  go.showRules = showRules;
  go.runUpdateMenu = runUpdateMenu;
  go.fileErrorHandler = fileErrorHandler;
  return go;
}

// Mounts made for one test, taken away (lazily, should a file still be open) when it ends.
class Mounts {
 public:
  ~Mounts() {
    for (auto it = points_.rbegin(); it != points_.rend(); ++it) {
      ::umount2(it->c_str(), MNT_DETACH);
      std::error_code ec;
      fs::remove_all(*it, ec);
    }
  }
  // A memory file system of `bytes` on `dir`; the reason when it cannot be made.
  std::string tmpfs(const fs::path& dir, std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
      return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    points_.push_back(dir);
    return {};
  }
  std::string readOnly(const fs::path& dir) {
    if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      return std::string("cannot make it read-only: ") + std::strerror(errno);
    return {};
  }

 private:
  std::vector<fs::path> points_;
};

// A private mount namespace for this test process, or the reason there is none.
std::string privateMounts() {
  static std::string reason = [] {
    if (::geteuid() != 0) return std::string("needs root to mount a small disk in a private mount namespace");
    if (::unshare(CLONE_NEWNS) != 0) return std::string("no private mount namespace: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("cannot make the mounts private: ") + std::strerror(errno);
    return std::string();
  }();
  return reason;
}

class RealFault : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = privateMounts(); !why.empty()) GTEST_SKIP() << why;
    if (const std::string why = mounts.tmpfs(s.dir(), 64 * 1024); !why.empty()) GTEST_SKIP() << why;
    s.writeFile("TEST.TXT", kCollection);
    s.writeFile("RAPORT", kCounter);
    s.writeFile("ZASADY.TXT", kRules);
  }
  void start() {
    s.start([](Pc& pc) { return runProgram(pc, allScreens()); });
  }
  // The editor from the main menu: a new test typed and saved.
  void saveNewTest() {
    s.press({keys::End, keys::Enter, Key::ch('d')});
    s.type("Nowy test u");
    s.press({keys::Esc, Key::ch('T')});
  }
  void deleteTest(char number) {
    s.press({keys::End, keys::Enter, Key::ch('u'), Key::ch(number), keys::Enter, Key::ch('T')});
  }
  void expectScreen(const char* line13, int col) {
    EXPECT_EQ(s.text(13, col, col + static_cast<int>(fromUtf8(line13).text.size()) - 1), line13);
    EXPECT_TRUE(s.coloured(13, col, col + 5, 15, 4));
  }
  void expectFilesAsBefore() {
    EXPECT_EQ(s.readFile("TEST.TXT"), kCollection);
    EXPECT_EQ(s.readFile("RAPORT"), kCounter);
    EXPECT_EQ(s.readFile("ZASADY.TXT"), kRules);
    EXPECT_THAT(test::saveLeftovers(s.dir()), IsEmpty());
  }
  bool inMainMenu() const { return probe::mainScreenShown(s.screen()) && probe::highlightedItem(s.screen()) == 1; }

  // Fills the disk with the scratch file, which the handler gives up on a full disk.
  void fillTheDisk() {
    const int fd = ::open((s.dir() / "DANE.TMP").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ASSERT_EQ(errno, ENOSPC);
    ::close(fd);
  }

  Mounts mounts;  // declared first: taken away after the scenario has ended
  Scenario s;
};

TEST_F(RealFault, AFullDiskShowsItsScreenAndTheScratchFileMakesRoom) {
  fillTheDisk();
  start();
  saveNewTest();
  expectScreen("Brak miejsca na dysku !", 30);
  expectFilesAsBefore();
  EXPECT_FALSE(s.exists("DANE.TMP"));
  s.press(Key::ch('x'));
  ASSERT_TRUE(inMainMenu());

  saveNewTest();  // now there is room
  EXPECT_TRUE(inMainMenu());
  EXPECT_EQ(s.readFile("RAPORT"), countBytes(3));
  EXPECT_EQ(s.readFile("TEST.TXT").substr(0, kCollection.size()), kCollection);
}

// A deletion on a full disk: the new collection it makes while its answer stands finds no room, and the
// save after it meets the same full disk, shows its screen and changes nothing; with room made, the
// deletion goes through.
TEST_F(RealFault, AFullDiskStopsADeletionWithItsScreenUntilThereIsRoom) {
  fillTheDisk();
  start();
  deleteTest('1');
  expectScreen("Brak miejsca na dysku !", 30);
  expectFilesAsBefore();
  EXPECT_FALSE(s.exists("DANE.TMP"));
  s.press(Key::ch('x'));
  ASSERT_TRUE(inMainMenu());

  deleteTest('1');
  EXPECT_TRUE(inMainMenu());
  EXPECT_EQ(s.readFile("TEST.TXT"), recordBytes(1, "@") + recordBytes(1, "Hala i chata.") + recordBytes(1, "*"));
  EXPECT_EQ(s.readFile("RAPORT"), countBytes(1));
  EXPECT_THAT(test::saveLeftovers(s.dir()), IsEmpty());
}

TEST_F(RealFault, AReadOnlyDiskShowsTheWriteProtectedScreen) {
  if (const std::string why = mounts.readOnly(s.dir()); !why.empty()) GTEST_SKIP() << why;
  start();
  saveNewTest();
  expectScreen("Dyskietka zabezpieczona", 30);
  s.press(Key::ch('x'));
  EXPECT_TRUE(inMainMenu());
  deleteTest('1');
  expectScreen("Dyskietka zabezpieczona", 30);
  s.press(Key::ch('x'));
  EXPECT_TRUE(inMainMenu());
  expectFilesAsBefore();
}

TEST_F(RealFault, ACollectionThatMayNotBeChangedShowsTheProtectedFilesScreen) {
  // Marked immutable: not even root may write, rename over or delete it.
  {
    const int fd = ::open((s.dir() / "TEST.TXT").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) GTEST_SKIP() << "no file flags here: " << std::strerror(errno);
    flags |= FS_IMMUTABLE_FL;
    const int r = ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    const int err = errno;
    ::close(fd);
    if (r != 0) GTEST_SKIP() << "cannot mark a file immutable: " << std::strerror(err);
  }
  start();
  deleteTest('1');
  expectScreen("Zbiory są zabezpieczone", 30);
  s.press(Key::ch('x'));
  EXPECT_TRUE(inMainMenu());
  saveNewTest();
  expectScreen("Zbiory są zabezpieczone", 30);
  s.press(Key::ch('x'));
  EXPECT_TRUE(inMainMenu());
  expectFilesAsBefore();
}

// ---- Faults any user can make ----

class GoneFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    s.writeFile("TEST.TXT", kCollection);
    s.writeFile("RAPORT", kCounter);
    s.writeFile("ZASADY.TXT", kRules);
    s.start([](Pc& pc) { return runProgram(pc, allScreens()); });
  }
  Scenario s;
};

// The directory screen goes by itself after four seconds: by the time the program waits for a key
// again it has been shown (its box sounds the error beep) and the main menu is back.
void expectDirectoryScreenPassed(Scenario& s, Nanos since) {
  EXPECT_TRUE(probe::mainScreenShown(s.screen()));
  EXPECT_EQ(probe::highlightedItem(s.screen()), 1);
  const std::vector<double> heard = s.frequencies();
  EXPECT_NE(std::find(heard.begin(), heard.end(), 500.0), heard.end()) << "the message box's error beep";
  EXPECT_GE(s.now() - since, 4'000'000'000 - static_cast<Nanos>(kTickNs)) << "the four seconds of the message";
  EXPECT_FALSE(s.ended());
}

TEST_F(GoneFiles, TheCurrentDirectoryMovedAwayShowsTheDirectoryScreenForEveryFile) {
  const fs::path moved = s.dir().string() + "-moved";
  fs::rename(s.dir(), moved);                                                      // as a command in the shell would
  for (const std::vector<Key>& way : {std::vector<Key>{keys::Enter, keys::Enter},  // a test
                                      std::vector<Key>{keys::Right, keys::Enter},  // the rules
                                      std::vector<Key>{keys::End, keys::Enter, Key::ch('u'), Key::ch('1'), keys::Enter,
                                                       Key::ch('T')}}) {  // a deletion
    s.clearTones();
    const Nanos since = s.now();
    for (Key k : way) s.press(k);
    expectDirectoryScreenPassed(s, since);
  }
  fs::rename(moved, s.dir());
  EXPECT_EQ(s.readFile("TEST.TXT"), kCollection);
  EXPECT_EQ(s.readFile("RAPORT"), kCounter);
  EXPECT_EQ(s.readFile("ZASADY.TXT"), kRules);
}

TEST_F(GoneFiles, RulesDeletedAfterTheStartShowTheDirectoryScreenThenTheMenu) {
  fs::remove(s.dir() / "ZASADY.TXT");
  s.clearTones();
  const Nanos since = s.now();
  s.press({keys::Right, keys::Enter});
  expectDirectoryScreenPassed(s, since);
  EXPECT_EQ(s.readFile("TEST.TXT"), kCollection);
}

TEST_F(GoneFiles, ARulesFileTheSystemCannotOpenEndsThroughTheGeneralScreen) {
  // A link that points at itself: there is an entry of that name, but no file behind it.
  fs::remove(s.dir() / "ZASADY.TXT");
  fs::create_symlink("ZASADY.TXT", s.dir() / "ZASADY.TXT");
  s.press({keys::Right, keys::Enter});
  EXPECT_EQ(s.text(13, 30, 51), "Brak miejsca w pamięci");
  s.press(Key::ch('x'));
  ASSERT_TRUE(s.ended());
  EXPECT_EQ(s.result().exitCode, 0);
  EXPECT_EQ(s.readFile("TEST.TXT"), kCollection);
  EXPECT_EQ(s.readFile("RAPORT"), kCounter);
}

}  // namespace
}  // namespace lk
