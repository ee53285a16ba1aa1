// The collection as teachers keep it: group-shared files, files linked into a shared folder, files
// from DOS ending in a byte 26, a copy of an older collection beside a missing one, and names taken
// by something that is no file. The whole trainer runs on real files; each promise is checked on
// the bytes, the modes and the links afterwards.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/Leksotron.h"
#include "platform/testkit/Scenario.h"
#include "support/MainMenuProbe.h"
#include "support/SaveLeftovers.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

// A test of one line as TEST.TXT keeps it: each record its number, a comma and the quoted text.
std::string testOf(long long n, const std::string& line) {
  const std::string number = std::to_string(n);
  return number + ",\"@\"\r\n" + number + ",\"" + line + "\"\r\n" + number + ",\"*\"\r\n";
}

const std::string kTwo = testOf(1, "Ala ma kota.") + testOf(2, "Kot ma Ale.");
const std::string kRules = "Zasada.\r\n*\r\n";

class SharedFiles : public ::testing::Test {
 protected:
  void files(const std::string& collection, const std::string& counter) {
    s.writeFile("TEST.TXT", collection);
    s.writeFile("RAPORT", counter);
    s.writeFile("ZASADY.TXT", kRules);
  }
  void start() {
    s.start([](Pc& pc) { return runLeksotron(pc); });
    s.press(keys::Enter);  // past the title
  }
  bool inMainMenu() const { return probe::mainScreenShown(s.screen()) && probe::highlightedItem(s.screen()) == 1; }
  void saveNewTest(const std::string& text) {
    s.press({keys::End, keys::Enter, Key::ch('d')});
    s.type(text);
    s.press({keys::Esc, Key::ch('T')});
  }
  void deleteTest(char number) {
    s.press({keys::End, keys::Enter, Key::ch('u'), Key::ch(number), keys::Enter, Key::ch('T')});
  }
  static fs::perms permsOf(const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; }

  Scenario s;
};

// ---- Modes, owner and group ------------------------------------------------------------------------

constexpr fs::perms kGroupShared =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write;

TEST_F(SharedFiles, ASaveAndADeletionKeepTheModesOfTheFilesTheyReplace) {
  files(kTwo, "2\r\n");
  fs::permissions(s.dir() / "TEST.TXT", kGroupShared);
  fs::permissions(s.dir() / "RAPORT", kGroupShared);
  start();
  saveNewTest("Nowy test u");
  ASSERT_TRUE(inMainMenu());
  EXPECT_EQ(s.readFile("RAPORT"), "3\r\n");
  EXPECT_EQ(permsOf(s.dir() / "TEST.TXT"), kGroupShared);
  EXPECT_EQ(permsOf(s.dir() / "RAPORT"), kGroupShared);
  deleteTest('1');
  ASSERT_TRUE(inMainMenu());
  EXPECT_EQ(s.readFile("RAPORT"), "2\r\n");
  EXPECT_EQ(permsOf(s.dir() / "TEST.TXT"), kGroupShared);
  EXPECT_EQ(permsOf(s.dir() / "RAPORT"), kGroupShared);
}

TEST_F(SharedFiles, TheOwnerAndGroupOfAClassFolderStayWithTheFiles) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving the files to another user and group needs root";
  constexpr uid_t kTeacher = 4321;
  constexpr gid_t kClass = 4322;
  files(kTwo, "2\r\n");
  for (const char* name : {"TEST.TXT", "RAPORT"}) {
    ASSERT_EQ(::chown((s.dir() / name).c_str(), kTeacher, kClass), 0);
    fs::permissions(s.dir() / name, kGroupShared);
  }
  start();
  deleteTest('2');
  ASSERT_TRUE(inMainMenu());
  saveNewTest("Nowy test u");
  ASSERT_TRUE(inMainMenu());
  EXPECT_EQ(s.readFile("RAPORT"), "2\r\n");
  for (const char* name : {"TEST.TXT", "RAPORT"}) {
    struct stat st {};
    ASSERT_EQ(::stat((s.dir() / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kTeacher) << name;
    EXPECT_EQ(st.st_gid, kClass) << name;
    EXPECT_EQ(st.st_mode & 0777, 0660u) << name;
  }
}

// ---- Links into a shared folder --------------------------------------------------------------------

TEST_F(SharedFiles, LinksIntoASharedFolderStayLinksAndThePairStaysInStep) {
  const fs::path shared = s.dir() / "shared";
  fs::create_directory(shared);
  std::ofstream(shared / "TEST.TXT", std::ios::binary) << kTwo;
  std::ofstream(shared / "RAPORT", std::ios::binary) << "2\r\n";
  fs::create_symlink("shared/TEST.TXT", s.dir() / "TEST.TXT");
  fs::create_symlink(shared / "RAPORT", s.dir() / "RAPORT");  // one relative, one absolute
  s.writeFile("ZASADY.TXT", kRules);
  start();
  saveNewTest("Nowy test u");
  ASSERT_TRUE(inMainMenu());
  deleteTest('1');
  ASSERT_TRUE(inMainMenu());
  EXPECT_TRUE(fs::is_symlink(s.dir() / "TEST.TXT"));
  EXPECT_TRUE(fs::is_symlink(s.dir() / "RAPORT"));
  EXPECT_EQ(s.readFile("shared/TEST.TXT"), testOf(1, "Kot ma Ale.") + testOf(2, "Nowy test u"));
  EXPECT_EQ(s.readFile("shared/RAPORT"), "2\r\n");
  EXPECT_THAT(test::saveLeftovers(s.dir()), IsEmpty());
  EXPECT_THAT(test::saveLeftovers(shared), IsEmpty());
}

// ---- A byte 26 at the end ----------------------------------------------------------------------------

// Many files from DOS end in a byte 26, after which no reader sees anything: it goes before a new test
// is added. A byte 26 inside the data keeps its meaning.
TEST_F(SharedFiles, AByte26AtTheEndGoesBeforeANewTest) {
  struct Case {
    std::string tail;
    std::string kept;  // what of the old file stands before the new test
  } cases[] = {
      {"\x1A", kTwo},
      {"\x1A\r\n", kTwo},
      {"\x1A\x1A\r\n\x1A", kTwo},
      {"", kTwo},
  };
  for (const Case& c : cases) {
    Scenario one;
    one.writeFile("TEST.TXT", kTwo + c.tail);
    one.writeFile("RAPORT", "2\r\n");
    one.writeFile("ZASADY.TXT", kRules);
    one.start([](Pc& pc) { return runLeksotron(pc); });
    one.press({keys::Enter, keys::End, keys::Enter, Key::ch('d')});
    one.type("Nowy test u");
    one.press({keys::Esc, Key::ch('T')});
    EXPECT_EQ(one.readFile("TEST.TXT"), c.kept + testOf(3, "Nowy test u")) << testing::PrintToString(c.tail);
    EXPECT_EQ(one.readFile("RAPORT"), "3\r\n");
  }
}

TEST_F(SharedFiles, ALastLineWithoutItsLineEndGetsOneBeforeANewTest) {
  const std::string cut = kTwo.substr(0, kTwo.size() - 2);  // another tool left off the last CR LF
  files(cut, "2\r\n");
  start();
  saveNewTest("Nowy test u");
  EXPECT_EQ(s.readFile("TEST.TXT"), kTwo + testOf(3, "Nowy test u"));
}

TEST_F(SharedFiles, AByte26InsideTheDataStillEndsWhatIsRead) {
  const std::string hidden = kTwo + "\x1A" + testOf(3, "niewidoczny");
  files(hidden, "2\r\n");
  start();
  saveNewTest("Nowy test u");
  EXPECT_EQ(s.readFile("TEST.TXT"), hidden + testOf(3, "Nowy test u"));
}

// ---- A copy of an older collection ---------------------------------------------------------------

// What an interrupted renumbering of older data leaves: no TEST.TXT, and TEST.TMP with the whole
// collection. It is the only copy: the start-up leaves it, and tells how to bring it back.
TEST_F(SharedFiles, AWholeCollectionInTestTmpIsKeptAndNamed) {
  s.writeFile("TEST.TMP", kTwo);
  s.writeFile("RAPORT.TMP", "2\r\n");
  s.writeFile("RAPORT", "5\r\n");
  s.writeFile("ZASADY.TXT", kRules);
  s.start([](Pc& pc) { return runLeksotron(pc); });
  EXPECT_EQ(s.text(14, 35, 46), "TEST.TXT !!!");
  s.press(keys::Enter);
  ASSERT_TRUE(s.ended());
  EXPECT_EQ(s.readFile("TEST.TMP"), kTwo);
  EXPECT_EQ(s.readFile("RAPORT.TMP"), "2\r\n");
  EXPECT_EQ(s.readFile("RAPORT"), "5\r\n");
  EXPECT_THAT(s.result().farewell, ::testing::HasSubstr("TEST.TMP holds a whole collection of tests"));
  EXPECT_THAT(s.result().farewell, ::testing::HasSubstr("TEST.TXT"));
}

TEST_F(SharedFiles, TheUsersOwnTmpFilesAreNeverTouched) {
  files(kTwo, "2\r\n");
  s.writeFile("raport.tmp", "moje");
  s.writeFile("Test.tmp", "moje też");
  start();
  ASSERT_TRUE(inMainMenu());
  saveNewTest("Nowy test u");
  deleteTest('1');
  EXPECT_EQ(s.readFile("raport.tmp"), "moje");
  EXPECT_EQ(s.readFile("Test.tmp"), "moje też");
}

TEST_F(SharedFiles, AnIncompleteCopyIsNotOffered) {
  s.writeFile("TEST.TMP", kTwo.substr(0, 20));
  s.writeFile("RAPORT", "2\r\n");
  s.writeFile("ZASADY.TXT", kRules);
  s.start([](Pc& pc) { return runLeksotron(pc); });
  s.press(keys::Enter);
  ASSERT_TRUE(s.ended());
  EXPECT_THAT(s.result().farewell, ::testing::Not(::testing::HasSubstr("TEST.TMP")));
}

// ---- Names that are no files -----------------------------------------------------------------------

// A FIFO or a link to a device named like a data file is no data file: at start-up it is a missing
// file, at once (a FIFO would otherwise block the open for good, /dev/zero would be read for ever).
TEST_F(SharedFiles, AFifoOrADeviceIsAMissingFileAtStartUp) {
  struct Case {
    const char* name;
    const char* label;
    bool fifo;
  } cases[] = {
      {"TEST.TXT", "TEST.TXT !!!", true},
      {"ZASADY.TXT", "ZASADY.TXT !", true},
      {"RAPORT", "RAPORT !!!", false},
      {"TEST.TXT", "TEST.TXT !!!", false},
  };
  for (const Case& c : cases) {
    Scenario one;
    one.writeFile("TEST.TXT", kTwo);
    one.writeFile("RAPORT", "2\r\n");
    one.writeFile("ZASADY.TXT", kRules);
    fs::remove(one.dir() / c.name);
    if (c.fifo)
      ASSERT_EQ(::mkfifo((one.dir() / c.name).c_str(), 0600), 0);
    else
      fs::create_symlink("/dev/zero", one.dir() / c.name);
    one.start([](Pc& pc) { return runLeksotron(pc); });
    EXPECT_EQ(one.text(14, 35, 34 + static_cast<int>(std::string(c.label).size())), c.label) << c.name;
  }
}

// After the start, a directory in place of RAPORT or ZASADY.TXT is a file that may not be used: the
// access screen, as for any file the system refuses.
TEST_F(SharedFiles, ADirectoryInPlaceOfADataFileAfterTheStartIsRefusedAccess) {
  for (const char* name : {"RAPORT", "ZASADY.TXT"}) {
    Scenario one;
    one.writeFile("TEST.TXT", kTwo);
    one.writeFile("RAPORT", "2\r\n");
    one.writeFile("ZASADY.TXT", kRules);
    one.start([](Pc& pc) { return runLeksotron(pc); });
    one.press(keys::Enter);
    fs::remove(one.dir() / name);
    fs::create_directory(one.dir() / name);
    if (std::string(name) == "RAPORT")
      one.press({keys::Enter, keys::Enter});  // " Wybór testu ", the first kind: RAPORT is read
    else
      one.press({keys::Right, keys::Enter});  // " Zasady pisowni "
    EXPECT_EQ(one.text(13, 30, 52), "Zbiory są zabezpieczone") << name;
  }
}

}  // namespace
}  // namespace lk
