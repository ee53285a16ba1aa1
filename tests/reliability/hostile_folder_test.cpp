// A class folder shared by a teacher and a pupil who wants to harm the teacher: real users (made with
// useradd; skipped when the tests do not run as root), a folder of mode 1777 (sticky, everyone's) and
// one of mode 2770 (the class group's), and the teacher's real trainer (the crash driver runs the
// whole program on the folder's files) started there. The pupil plants save logs and links; afterwards
// every file outside the folder is compared byte for byte with what it held before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "collection/Records.h"
#include "platform/FileJournal.h"
#include "platform/backends/PosixFileSystem.h"
#include "support/PlantedLog.h"
#include "support/RealUsers.h"
#include "support/SaveLeftovers.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using test::RealUser;

std::string testOf(long long n, const std::string& line) {
  return recordBytes(n, "@") + recordBytes(n, line) + recordBytes(n, "*");
}

const std::string kTwo = testOf(1, "Ala ma kota.") + testOf(2, "Kot ma Ale.");
const std::string kBashrc = "# the teacher's shell settings\nexport EDITOR=vi\n";
const std::string kNotes = "notes of the teacher\n";
const std::string kGrades = "grades of the class\n";
const std::string kSecret = "a file beside the class folder\n";

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string name = e.path().string();
    if (e.is_symlink())
      all[name] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file())
      all[name] = read(e.path());
    else
      all[name] = e.is_directory() ? "<dir>" : "<special>";
  }
  return all;
}

struct FolderMode {
  const char* what;
  mode_t mode;
};
void PrintTo(const FolderMode& m, std::ostream* os) { *os << m.what; }

class HostileClassFolder : public ::testing::TestWithParam<FolderMode> {
 protected:
  void SetUp() override {
    std::string why;
    auto teacher = test::classUser("lkteacher", "lkclass", why);
    auto pupil = teacher ? test::classUser("lkpupil", "lkclass", why) : std::nullopt;
    if (!teacher || !pupil) GTEST_SKIP() << why;
    teacher_ = *teacher;
    pupil_ = *pupil;
    char pattern[] = "/tmp/lk-hostile-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    ::chmod(root_.c_str(), 0755);
    class_ = root_ / "class";
    fs::create_directories(class_);
    fs::create_directories(root_ / "other");
    fs::create_directories(root_ / "logs");
    ::chmod((root_ / "logs").c_str(), 01777);
    give(root_ / "other", teacher_, 0755);
    put(root_ / "other" / "secret", kSecret, teacher_, 0644);
    give(class_, teacher_, GetParam().mode);
    put(class_ / "TEST.TXT", kTwo, teacher_, 0664);
    put(class_ / "RAPORT", countBytes(2), teacher_, 0664);
    put(class_ / "ZASADY.TXT", "Zasada.\r\n*\r\n", teacher_, 0664);
    // The teacher's home, mode 700: the pupil cannot even look in. One of its own for each test, so
    // that tests running at once do not share it.
    home_ = root_ / "teacher";
    fs::create_directories(home_);
    give(home_, teacher_, 0700);
    teacher_.home = home_.string();
    put(home_ / ".bashrc", kBashrc, teacher_, 0644);
    put(home_ / "notes.txt", kNotes, teacher_, 0600);
    put(home_ / "grades.txt", kGrades, teacher_, 0600);
  }
  void TearDown() override {
    if (!root_.empty()) fs::remove_all(root_);
  }

  void give(const fs::path& p, const RealUser& u, mode_t mode) {
    ASSERT_EQ(::chown(p.c_str(), u.uid, u.classGroup), 0);
    ASSERT_EQ(::chmod(p.c_str(), mode), 0);
  }
  void put(const fs::path& p, const std::string& bytes, const RealUser& u, mode_t mode) {
    std::ofstream(p, std::ios::binary) << bytes;
    give(p, u, mode);
  }
  // Writes a file as the pupil (the test fails when the pupil may not).
  void plantAsPupil(const fs::path& p, const std::string& bytes) {
    EXPECT_EQ(test::runAs(pupil_,
                          [&] {
                            std::ofstream out(p, std::ios::binary);
                            out << bytes;
                            return out.good() ? 0 : 1;
                          }),
              0)
        << "the pupil could not write " << p;
  }
  void linkAsPupil(const fs::path& target, const fs::path& link) {
    EXPECT_EQ(test::runAs(pupil_,
                          [&] {
                            std::error_code ec;
                            fs::remove(link, ec);
                            fs::create_symlink(target, link, ec);
                            return ec ? 1 : 0;
                          }),
              0)
        << "the pupil could not make the link " << link;
  }
  // The whole trainer as `u` in `folder`: past the title to the main menu, or on to save a new test.
  // Gives what it wrote to the error log.
  std::string trainer(const RealUser& u, const fs::path& folder, const std::string& op, const std::string& arg) {
    const std::string log = (root_ / "logs" / (u.name + "-" + op)).string();
    EXPECT_EQ(test::runProgramAs(u, {LK_CRASH_DRIVER, folder.string(), op, arg}, log), 0);
    return read(log);
  }
  // Everything outside the class folder.
  std::map<std::string, std::string> outside() {
    auto all = snapshot(home_);
    for (auto& [k, v] : snapshot(root_ / "other")) all[k] = v;
    return all;
  }

  RealUser teacher_, pupil_;
  fs::path root_, class_, home_;
};

// ---- Planted save logs -----------------------------------------------------------------------------

struct PlantedCase {
  const char* what;
  std::function<std::string(const fs::path& home)> log;
};

const PlantedCase kPlanted[] = {
    {"ACommandForTheTeachersShell",
     [](const fs::path& home) {
       return test::logOf({test::appendStep((home / ".bashrc").string(), static_cast<long long>(kBashrc.size()),
                                            "\necho pwned >/tmp/pwned\n")});
     }},
    {"TwoOfTheTeachersFilesAsTemporaryNames",
     [](const fs::path& home) {
       return test::logOf({test::replaceStep("RAPORT", (home / "notes.txt").string(), (home / "grades.txt").string())});
     }},
    {"AFileBesideTheFolderCutShort",
     [](const fs::path&) { return test::logOf({test::appendStep("../other/secret", 3)}); }},
};

class PlantedLogInAClassFolder : public HostileClassFolder {};

TEST_P(PlantedLogInAClassFolder, TheTeachersTrainerTouchesNothingOutsideAndSaysWhy) {
  for (const PlantedCase& c : kPlanted) {
    SCOPED_TRACE(c.what);
    plantAsPupil(class_ / ".leksotron-save", c.log(home_));
    const auto before = outside();
    const std::string atStart = trainer(teacher_, class_, "start", "-");
    EXPECT_NE(atStart.find(".leksotron-save"), std::string::npos) << atStart;
    const std::string atSave = trainer(teacher_, class_, "append", "Nowy test u");
    EXPECT_NE(atSave.find("Nothing in it was done"), std::string::npos) << atSave;
    EXPECT_EQ(outside(), before);
    EXPECT_EQ(read(home_ / ".bashrc"), kBashrc);
    EXPECT_EQ(read(class_ / "TEST.TXT"), kTwo);
    EXPECT_EQ(read(class_ / "RAPORT"), countBytes(2));
    EXPECT_FALSE(fs::exists("/tmp/pwned"));
    EXPECT_TRUE(fs::exists(class_ / ".leksotron-save")) << "the planted log is left for the teacher to see";
    // The folder's owner may remove it whoever made it; then the teacher saves again.
    fs::remove(class_ / ".leksotron-save");
    trainer(teacher_, class_, "append", "Nowy test u");
    EXPECT_EQ(read(class_ / "RAPORT"), countBytes(3));
    put(class_ / "TEST.TXT", kTwo, teacher_, 0664);
    put(class_ / "RAPORT", countBytes(2), teacher_, 0664);
  }
}

// A log names only the collection, with a length it fits. Its maker is a pupil: when the pupil may
// write the collection, the log may stand for a save of theirs that was killed and is undone; when
// not, no save of theirs can have grown the collection, so the log cuts nothing.
struct MakerCase {
  const char* what;
  mode_t collectionMode;
  bool undone;
};

TEST_P(PlantedLogInAClassFolder, APupilsLogIsUndoneOnlyWhereThePupilMayWriteTheCollection) {
  const std::string halfAdded = kTwo + testOf(3, "Nowy").substr(0, 9);
  for (const MakerCase& c : {MakerCase{"MayNotWrite", 0644, false}, MakerCase{"MayWrite", 0664, true}}) {
    SCOPED_TRACE(c.what);
    put(class_ / "TEST.TXT", halfAdded, teacher_, c.collectionMode);
    plantAsPupil(class_ / ".leksotron-save",
                 test::logOf({test::appendStep("TEST.TXT", static_cast<long long>(kTwo.size()))}));
    const std::string atStart = trainer(teacher_, class_, "start", "-");
    EXPECT_EQ(read(class_ / "TEST.TXT"), c.undone ? kTwo : halfAdded);
    EXPECT_EQ(fs::exists(class_ / ".leksotron-save"), !c.undone) << "a log not acted on is left to be seen";
    EXPECT_EQ(atStart.find("may not write") != std::string::npos, !c.undone) << atStart;
    fs::remove(class_ / ".leksotron-save");
  }
}

// ---- Planted links ---------------------------------------------------------------------------------

TEST_P(HostileClassFolder, APupilsLinkInPlaceOfRaportIsNotSavedThrough) {
  if (GetParam().mode & S_ISVTX) {
    // In a sticky folder the pupil cannot replace the teacher's RAPORT; one the pupil made can be.
    fs::remove(class_ / "RAPORT");
    plantAsPupil(class_ / "RAPORT", countBytes(2));
  }
  linkAsPupil(home_ / "notes.txt", class_ / "RAPORT");
  ASSERT_TRUE(fs::is_symlink(class_ / "RAPORT"));
  const auto before = outside();
  const std::string log = trainer(teacher_, class_, "append", "Nowy test u");
  EXPECT_NE(log.find("a link of another user's"), std::string::npos) << log;
  EXPECT_EQ(outside(), before);
  EXPECT_EQ(read(home_ / "notes.txt"), kNotes);
  EXPECT_EQ(read(class_ / "TEST.TXT"), kTwo);
}

// A deletion makes its new collection before its save, beside the real collection: through a pupil's
// link that would be the teacher's own folder. Neither the early work nor the save follows it.
TEST_P(HostileClassFolder, APupilsLinkInPlaceOfTheCollectionIsNotDeletedThrough) {
  put(home_ / "tests.txt", kTwo, teacher_, 0600);  // a collection of the teacher's, outside the class folder
  if (GetParam().mode & S_ISVTX) {
    fs::remove(class_ / "TEST.TXT");
    plantAsPupil(class_ / "TEST.TXT", kTwo);
  }
  linkAsPupil(home_ / "tests.txt", class_ / "TEST.TXT");
  ASSERT_TRUE(fs::is_symlink(class_ / "TEST.TXT"));
  const auto before = outside();
  const std::string log = trainer(teacher_, class_, "delete", "1");
  EXPECT_NE(log.find("TEST.TXT is a link of another user's"), std::string::npos) << log;
  EXPECT_EQ(outside(), before);
  EXPECT_EQ(read(home_ / "tests.txt"), kTwo);
  EXPECT_TRUE(fs::is_symlink(class_ / "TEST.TXT"));
  EXPECT_TRUE(test::saveLeftovers(class_).empty());
}

TEST_P(HostileClassFolder, APupilsLinkAsTheJournalGetsNoRow) {
  linkAsPupil(home_ / ".bashrc", class_ / "WYNIKI.CSV");
  const auto before = outside();
  const std::string logFile = (root_ / "logs" / "journal").string();
  const int status = test::runAs(teacher_, [&] {
    PosixFileSystem files(class_.string());
    std::ofstream log(logFile);
    FileJournal journal(
        files,
        [] {
          return WallTime{1'700'000'000, 0};
        },
        teacher_.name, log);
    journal::Row row;
    row.kind = "u/ó";
    row.test = 1;
    journal.add(row);
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(outside(), before);
  EXPECT_EQ(read(home_ / ".bashrc"), kBashrc);
  EXPECT_NE(read(logFile).find("not followed"), std::string::npos) << read(logFile);
}

// A teacher's own links into the class folder, and the folder owner's links inside it, keep working.
TEST_P(HostileClassFolder, TheTeachersOwnLinksIntoTheFolderAreSavedThrough) {
  const fs::path mine = home_ / "mine";
  fs::create_directories(mine);
  give(mine, teacher_, 0700);
  for (const char* n : {"TEST.TXT", "RAPORT", "ZASADY.TXT"}) {
    fs::create_symlink(class_ / n, mine / n);
    ASSERT_EQ(::lchown((mine / n).c_str(), teacher_.uid, teacher_.gid), 0);
  }
  trainer(teacher_, mine, "append", "Nauczyciel u");
  EXPECT_EQ(read(class_ / "RAPORT"), countBytes(3));
  EXPECT_EQ(read(class_ / "TEST.TXT"), kTwo + testOf(3, "Nauczyciel u"));
  EXPECT_TRUE(fs::is_symlink(mine / "TEST.TXT"));
}

TEST_P(HostileClassFolder, TheFolderOwnersLinksAreFollowedByAPupil) {
  const fs::path data = class_ / "data";
  fs::create_directories(data);
  give(data, teacher_, 02770);
  for (const char* n : {"TEST.TXT", "RAPORT"}) {
    fs::rename(class_ / n, data / n);
    fs::create_symlink(fs::path("data") / n, class_ / n);
    ASSERT_EQ(::lchown((class_ / n).c_str(), teacher_.uid, teacher_.gid), 0);
  }
  trainer(pupil_, class_, "append", "Uczen u");
  EXPECT_EQ(read(data / "RAPORT"), countBytes(3));
  EXPECT_EQ(read(data / "TEST.TXT"), kTwo + testOf(3, "Uczen u"));
}

const FolderMode kModes[] = {{"Sticky1777", 01777}, {"Group2770", 02770}};
INSTANTIATE_TEST_SUITE_P(Modes, HostileClassFolder, ::testing::ValuesIn(kModes),
                         [](const auto& named) { return std::string(named.param.what); });
INSTANTIATE_TEST_SUITE_P(Modes, PlantedLogInAClassFolder, ::testing::ValuesIn(kModes),
                         [](const auto& named) { return std::string(named.param.what); });

}  // namespace
}  // namespace lk
