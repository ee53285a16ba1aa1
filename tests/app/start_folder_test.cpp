// The folder the trainer works in: a named one as it is, else the current folder when it holds a data
// file, else the pupil's own data folder, filled on the first start from the installed sample data
// without ever writing over a file or through a link.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/StartFolder.h"
#include "harness/TrainerRig.h"
#include "support/RunProgram.h"
#include "support/TestUser.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const char* const kDataFiles[] = {"TEST.TXT", "RAPORT", "ZASADY.TXT"};

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A machine in a temporary folder: the sample data of an install, a home with its data folder, and
// the folder the trainer is started in.
class Choice : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lk-start-folder-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    w_.folder = root_ / "work";
    w_.program = root_ / "usr/bin/leksotron";
    w_.home = root_ / "home";
    w_.dataHome = w_.home / ".local/share/leksotron";
    w_.installed = root_ / "usr/share/leksotron";
    fs::create_directories(w_.folder);
    fs::create_directories(w_.home);
    fs::create_directories(w_.installed);
    for (const char* f : kDataFiles) std::ofstream(w_.installed / f) << "sample " << f;
  }
  void TearDown() override { fs::remove_all(root_); }

  static void files(const fs::path& dir, const std::vector<std::string>& names) {
    fs::create_directories(dir);
    for (const std::string& n : names) std::ofstream(dir / n) << "own " << n;
  }

  fs::path root_;
  Whereabouts w_;
};

TEST_F(Choice, TakesTheCurrentFolderOnlyWhenItHoldsADataFile) {
  struct Case {
    const char* name;
    std::vector<std::string> inFolder;
    std::vector<std::string> inDataHome;  // empty: no data folder yet
    const char* chosen;                   // "work" or "data"
    Filling filling;
  } cases[] = {
      {"AllThere", {"TEST.TXT", "RAPORT", "ZASADY.TXT"}, {}, "work", Filling::kNotTried},
      {"OnlyTheCounter", {"RAPORT"}, {}, "work", Filling::kNotTried},
      {"AnyLetterCase", {"zasady.txt"}, {}, "work", Filling::kNotTried},
      {"OtherFilesOnly", {"notes.txt", "TEST.BAK"}, {}, "data", Filling::kFilled},
      {"Empty", {}, {}, "data", Filling::kFilled},
      {"DataFolderInUse", {}, {"TEST.TXT", "RAPORT", "ZASADY.TXT"}, "data", Filling::kUsed},
      // Some of the pupil's files but not all: used as it is, the start-up then names what is missing.
      {"DataFolderPartly", {}, {"RAPORT"}, "data", Filling::kUsed},
  };
  for (const Case& c : cases) {
    fs::remove_all(w_.folder);
    fs::remove_all(w_.home / ".local");
    files(w_.folder, c.inFolder);
    if (!c.inDataHome.empty()) files(w_.dataHome, c.inDataHome);
    const StartFolder s = chooseStartFolder(w_);
    EXPECT_EQ(s.folder, std::string(c.chosen) == "work" ? w_.folder : w_.dataHome) << c.name;
    EXPECT_EQ(s.filling, c.filling) << c.name << ": " << s.why;
    for (const std::string& f : c.inDataHome) EXPECT_EQ(readAll(w_.dataHome / f), "own " + f) << c.name;
    if (c.filling == Filling::kFilled) {
      for (const char* f : kDataFiles) EXPECT_EQ(readAll(w_.dataHome / f), std::string("sample ") + f) << c.name;
    }
    if (c.filling == Filling::kNotTried) {
      EXPECT_FALSE(fs::exists(w_.dataHome)) << c.name;
    }
    if (c.filling == Filling::kUsed) {
      for (const char* f : kDataFiles) {
        if (std::find(c.inDataHome.begin(), c.inDataHome.end(), f) == c.inDataHome.end()) {
          EXPECT_FALSE(fs::exists(w_.dataHome / f)) << c.name << ": " << f << " was added";
        }
      }
    }
  }
}

TEST_F(Choice, StaysWhereItIsWithoutSampleDataOrADataFolder) {
  fs::remove_all(w_.installed);
  EXPECT_EQ(chooseStartFolder(w_).folder, w_.folder);
  EXPECT_FALSE(fs::exists(w_.dataHome)) << "an empty data folder is not made";

  Whereabouts none = w_;
  none.dataHome.clear();
  files(none.installed, {"TEST.TXT", "RAPORT", "ZASADY.TXT"});
  EXPECT_EQ(chooseStartFolder(none).folder, w_.folder);
  EXPECT_EQ(chooseStartFolder(none).filling, Filling::kNotTried);
}

TEST_F(Choice, MakesTheFoldersWithTheModesOfTheUmask) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    fs::remove_all(w_.home / ".local");
    const mode_t before = ::umask(mask);
    const StartFolder s = chooseStartFolder(w_);
    ::umask(before);
    ASSERT_EQ(s.filling, Filling::kFilled) << s.why;
    struct stat st {};
    for (const fs::path& dir : {w_.home / ".local", w_.dataHome}) {
      ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0777 & ~mask) << dir << " under umask " << std::oct << mask;
    }
    for (const char* f : kDataFiles) {
      ASSERT_EQ(::lstat((w_.dataHome / f).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << f << " under umask " << std::oct << mask;
    }
  }
}

// Whoever could write where the data folder is to be can plant links there; none is written through.
TEST_F(Choice, WritesThroughNoPlantedLink) {
  const fs::path victim = root_ / "victim";
  fs::create_directories(victim);

  // The data folder itself a link to another folder.
  fs::create_directories(w_.dataHome.parent_path());
  fs::create_directory_symlink(victim, w_.dataHome);
  std::optional<std::string> refused = fillDataFolder(w_.dataHome, w_.installed);
  ASSERT_TRUE(refused.has_value());
  EXPECT_THAT(*refused, HasSubstr(w_.dataHome.string()));
  EXPECT_TRUE(fs::is_empty(victim));
  const StartFolder s = chooseStartFolder(w_);
  EXPECT_EQ(s.filling, Filling::kRefused);
  EXPECT_EQ(s.folder, w_.folder) << "a refused data folder is not entered";
  EXPECT_TRUE(fs::is_empty(victim));

  // A link in the place of the last file: the files made before it are taken back.
  fs::remove(w_.dataHome);
  fs::create_directory(w_.dataHome);
  fs::create_symlink(victim / "planted", w_.dataHome / "ZASADY.TXT");
  refused = fillDataFolder(w_.dataHome, w_.installed);
  ASSERT_TRUE(refused.has_value());
  EXPECT_THAT(*refused, HasSubstr("ZASADY.TXT"));
  EXPECT_FALSE(fs::exists(victim / "planted"));
  EXPECT_FALSE(fs::exists(w_.dataHome / "TEST.TXT"));
  EXPECT_FALSE(fs::exists(w_.dataHome / "RAPORT"));
}

TEST_F(Choice, AFailurePartWayLeavesNoHalfFilledFolder) {
  fs::remove(w_.installed / "ZASADY.TXT");  // the last of the three cannot be read
  std::optional<std::string> refused = fillDataFolder(w_.dataHome, w_.installed);
  ASSERT_TRUE(refused.has_value());
  EXPECT_THAT(*refused, HasSubstr("ZASADY.TXT"));
  EXPECT_TRUE(fs::is_directory(w_.dataHome));
  EXPECT_TRUE(fs::is_empty(w_.dataHome)) << "TEST.TXT and RAPORT were taken back";

  // A parent that is a file: nothing can be made.
  fs::remove_all(w_.home / ".local");
  std::ofstream(w_.home / ".local") << "a file";
  refused = fillDataFolder(w_.dataHome, w_.installed);
  ASSERT_TRUE(refused.has_value());
  EXPECT_THAT(*refused, HasSubstr(".local"));
}

TEST_F(Choice, ANamedFolderIsEnteredAsItIs) {
  const fs::path klasa = root_ / "klasa 3b";
  files(klasa, {"RAPORT"});
  const fs::path before = fs::current_path();
  std::ostringstream out, err;
  EXPECT_EQ(enterStartFolder(klasa.string(), w_, out, err), std::nullopt) << err.str();
  EXPECT_EQ(fs::current_path(), klasa);
  EXPECT_EQ(w_.folder, klasa);
  fs::current_path(before);
  EXPECT_EQ(out.str(), "");
  EXPECT_FALSE(fs::exists(w_.dataHome)) << "a named folder leaves the data folder alone";
  EXPECT_FALSE(fs::exists(klasa / "TEST.TXT")) << "a named folder is not completed";

  std::ostringstream out2, err2;
  EXPECT_EQ(enterStartFolder((root_ / "nowhere").string(), w_, out2, err2), 1);
  EXPECT_THAT(err2.str(), HasSubstr("leksotron: "));
  EXPECT_THAT(err2.str(), HasSubstr("/nowhere"));
}

TEST_F(Choice, TheFirstStartSaysWhereTheDataWent) {
  const fs::path before = fs::current_path();
  std::ostringstream out, err;
  EXPECT_EQ(enterStartFolder("", w_, out, err), std::nullopt);
  const fs::path entered = fs::current_path();
  fs::current_path(before);
  EXPECT_EQ(entered, w_.dataHome);
  EXPECT_EQ(err.str(), "");
  EXPECT_THAT(out.str(), HasSubstr(" ~/.local/share/leksotron"));

  // The second start uses the folder and says nothing.
  std::ostringstream out2, err2;
  w_.folder = root_ / "work";
  EXPECT_EQ(enterStartFolder("", w_, out2, err2), std::nullopt);
  fs::current_path(before);
  EXPECT_EQ(out2.str(), "");
  EXPECT_EQ(w_.folder, w_.dataHome);
}

// XDG_DATA_HOME is the environment's: a folder named with control characters is shown, not obeyed.
TEST_F(Choice, TheFirstStartLineCarriesNoControlCharacter) {
  const fs::path before = fs::current_path();
  w_.dataHome = root_ / "evil\x1b]0;owned\x07\x1b[2J/leksotron";
  std::ostringstream out, err;
  EXPECT_EQ(enterStartFolder("", w_, out, err), std::nullopt) << err.str();
  fs::current_path(before);
  ASSERT_THAT(out.str(), HasSubstr("evil?]0;owned??[2J/leksotron"));
  for (char c : out.str()) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);

  // Nor when the folder cannot be made: the reason names it without them.
  const fs::path blocked = root_ / "blocked\x1b[31m";
  std::ofstream(blocked) << "a file where a folder should be";
  w_.folder = root_ / "work";
  w_.dataHome = blocked / "leksotron";
  std::ostringstream out2, err2;
  EXPECT_EQ(enterStartFolder("", w_, out2, err2), std::nullopt);
  fs::current_path(before);
  ASSERT_THAT(err2.str(), HasSubstr("blocked?[31m"));
  for (char c : err2.str()) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
}

}  // namespace

// ---- as a new user would meet it ----

namespace e2e {
namespace {

using namespace std::chrono_literals;

// A normal user with a new home, and an install of the trainer built here (program, sample data and
// catalogues) in the test's folder, run as that user in a terminal.
class NewUser : public TrainerRig {
 protected:
  NewUser() : TrainerRig("/tmp/lk-new-user-XXXXXX") {}

  void SetUp() override {
    if (std::optional<std::string> why = test::TestUser::unavailable()) GTEST_SKIP() << *why;
    TrainerRig::SetUp();
    home_ = fs::path(dir_) / "home";
    user_ = std::make_unique<test::TestUser>(
        "lk" + std::to_string(::getpid()) + fs::path(dir_).filename().string().substr(12), home_);
    ASSERT_TRUE(user_->made()) << user_->error();
    uid_ = user_->uid();

    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(usr("bin"));
    fs::copy_file(LK_BINARY_DIR "/leksotron", usr("bin/leksotron"));
    fs::create_directories(usr("share/leksotron"));
    for (const char* f : kDataFiles) fs::copy_file(fs::path(LK_SOURCE_DIR) / "data" / f, usr("share/leksotron") / f);
  }
  void TearDown() override {
    TrainerRig::TearDown();
    user_.reset();
  }

  fs::path usr(const std::string& rest) const { return fs::path(dir_) / "usr" / rest; }
  void mine(const fs::path& p) const { ASSERT_TRUE(user_->own(p)) << p; }
  fs::path dataHome() const { return home_ / ".local/share/leksotron"; }

  VtHarness& startIn(const fs::path& folder, std::vector<std::string> args = {}) {
    Launch l;
    l.program = "/usr/bin/setpriv";
    l.args = user_->runAs(usr("bin/leksotron").string());
    l.args.insert(l.args.end(), args.begin(), args.end());
    l.env = {{"HOME", home_.string()},
             {"SDL_AUDIODRIVER", "dummy"},
             {"USER", user_->name()},
             {"LOGNAME", user_->name()},
             {"XDG_STATE_HOME", (home_ / ".local/state").string()}};
    l.unset = {"XDG_DATA_HOME"};
    l.workdir = folder.string();
    vt_ = std::make_unique<VtHarness>(l);
    return *vt_;
  }
  std::string terminalText() const {
    std::string all;
    for (int r = 1; r <= vt_->rows(); ++r) all += vt_->text(r);
    return all;
  }
  // Ends the trainer on its title screen.
  void leaveFromTitle() {
    ASSERT_TRUE(vt_->waitFor([&] { return titleShown(); }, 10s)) << vt_->screenText();
    vt_->sendKeys(key::Esc);
    ASSERT_TRUE(vt_->waitExit(5s)) << vt_->screenText();
    EXPECT_EQ(vt_->exitCode(), 0);
    vt_->pump();
  }
  void leaveFromMissingFile(const std::string& label) {
    ASSERT_TRUE(vt_->waitForText(14, 35, label)) << vt_->screenText();
    vt_->sendKeys(key::Enter);
    ASSERT_TRUE(vt_->waitExit(5s)) << vt_->screenText();
    EXPECT_EQ(vt_->exitCode(), 0);
    vt_->pump();
  }

  std::unique_ptr<test::TestUser> user_;
  fs::path home_;
  uid_t uid_ = 0;
};

TEST_F(NewUser, TheFirstStartFillsTheDataFolderAndTheSecondUsesIt) {
  const fs::path work = fs::path(dir_) / "anywhere";
  fs::create_directories(work);
  mine(work);
  startIn(work);
  leaveFromTitle();
  EXPECT_THAT(terminalText(), HasSubstr("~/.local/share/leksotron")) << vt_->screenText();
  for (const char* f : kDataFiles) {
    EXPECT_EQ(readAll(dataHome() / f), readAll(fs::path(LK_SOURCE_DIR) / "data" / f)) << f;
    struct stat st {};
    ASSERT_EQ(::stat((dataHome() / f).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, uid_) << f << " belongs to the user";
  }
  EXPECT_TRUE(fs::is_empty(work)) << "nothing is written where the trainer was started";

  // The pupil's own collection stays; the second start finds the folder and says nothing of it.
  { std::ofstream(dataHome() / "TEST.TXT", std::ios::binary | std::ios::app) << "\r\n"; }
  const std::string own = readAll(dataHome() / "TEST.TXT");
  startIn(work);
  leaveFromTitle();
  EXPECT_EQ(terminalText().find("~/.local/share/leksotron"), std::string::npos) << vt_->screenText();
  EXPECT_EQ(readAll(dataHome() / "TEST.TXT"), own);
}

TEST_F(NewUser, ANamedFolderIsUsedAsItIs) {
  const fs::path klasa = fs::path(dir_) / "klasa";
  fs::create_directories(klasa);
  mine(klasa);
  startIn(fs::path(dir_), {klasa.string()});
  leaveFromMissingFile("TEST.TXT !!!");
  EXPECT_TRUE(fs::is_empty(klasa));
  EXPECT_FALSE(fs::exists(dataHome())) << "the data folder is left alone";

  for (const char* f : kDataFiles) fs::copy_file(usr("share/leksotron") / f, klasa / f);
  startIn(home_, {klasa.string()});
  leaveFromTitle();
  EXPECT_FALSE(fs::exists(dataHome()));
}

TEST_F(NewUser, AFolderWithOnlyTheCounterShowsItsScreen) {
  const fs::path work = fs::path(dir_) / "work";
  fs::create_directories(work);
  fs::copy_file(usr("share/leksotron/RAPORT"), work / "RAPORT");
  startIn(work);
  leaveFromMissingFile("TEST.TXT !!!");
  EXPECT_FALSE(fs::exists(dataHome())) << "a folder with data files of its own is where the trainer runs";
  EXPECT_FALSE(fs::exists(work / "TEST.TXT"));
}

}  // namespace
}  // namespace e2e
}  // namespace lk
