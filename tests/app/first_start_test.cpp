// A start in a folder without the data files: once the screens are gone the terminal says where the
// trainer looked, where data to practise on are, and the command that starts it there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/FirstStart.h"
#include "app/Leksotron.h"
#include "frame/Program.h"
#include "frame/Screens.h"
#include "harness/TrainerRig.h"
#include "platform/testkit/Scenario.h"
#include "support/RunProgram.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// ---- the data folder ----

TEST(DataFolder, FollowsTheXdgRules) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* folder;
  } cases[] = {
      {"/srv/data", "/home/ala", "/srv/data/leksotron"},
      {nullptr, "/home/ala", "/home/ala/.local/share/leksotron"},
      {"", "/home/ala", "/home/ala/.local/share/leksotron"},
      {"data", "/home/ala", "/home/ala/.local/share/leksotron"},  // a relative value is ignored
      {"/srv/data", nullptr, "/srv/data/leksotron"},
      {nullptr, nullptr, ""},
      {"data", nullptr, ""},
      {nullptr, "home/ala", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dataFolder(c.xdg, c.home), fs::path(c.folder))
        << (c.xdg ? c.xdg : "(unset)") << ", " << (c.home ? c.home : "(unset)");
}

// ---- the note ----

// A machine in a temporary folder: an install under usr/, another under prefix/, the pupil's home
// with its data folder, and the folder the trainer is started in.
class Note : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lk-first-start-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    w_.folder = root_ / "work";
    w_.program = root_ / "usr/bin/leksotron";
    w_.invokedAs = "leksotron";
    w_.home = root_ / "home/ala";
    w_.dataHome = w_.home / ".local/share/leksotron";
    w_.installed = root_ / "usr/share/leksotron";
    w_.prefixed = root_ / "prefix/share/leksotron";
    fs::create_directories(w_.folder);
    fs::create_directories(w_.home);
  }
  void TearDown() override { fs::remove_all(root_); }

  static void files(const fs::path& dir, const std::vector<std::string>& names) {
    fs::create_directories(dir);
    for (const std::string& n : names) std::ofstream(dir / n) << n << " bytes";
  }
  static void sampleData(const fs::path& dir) { files(dir, {"TEST.TXT", "RAPORT", "ZASADY.TXT"}); }
  // `text` with {ROOT} standing for the temporary folder.
  std::string rooted(std::string text) const {
    for (std::size_t at; (at = text.find("{ROOT}")) != std::string::npos;) text.replace(at, 6, root_.string());
    return text;
  }

  fs::path root_;
  Whereabouts w_;
};

TEST_F(Note, PointsToThePupilsOwnDataFolderFirst) {
  sampleData(w_.installed);
  for (const std::vector<std::string>& names :
       {std::vector<std::string>{"TEST.TXT", "RAPORT", "ZASADY.TXT"}, {"test.txt", "Raport", "zasady.TXT"}}) {
    fs::remove_all(w_.dataHome);
    files(w_.dataHome, names);
    EXPECT_EQ(missingDataNote("TEST.TXT", w_),
              rooted("TEST.TXT is missing in the folder {ROOT}/work. Data to practise on are in "
                     "~/.local/share/leksotron; to practise on them: cd ~/.local/share/leksotron && leksotron"))
        << names[0];
  }
}

TEST_F(Note, OffersTheInstalledSampleDataWithoutOverwritingThePupilsFiles) {
  struct Case {
    const char* name;
    std::vector<std::string> inDataHome;  // nothing: the folder does not exist
    const char* copied;                   // the files the command copies
  } cases[] = {
      {"NoDataFolder", {}, "TEST.TXT {ROOT}/usr/share/leksotron/RAPORT {ROOT}/usr/share/leksotron/ZASADY.TXT"},
      {"OwnCollectionOnly", {"test.txt"}, "RAPORT {ROOT}/usr/share/leksotron/ZASADY.TXT"},
      // Only the very name counts, letter case aside.
      {"ALookalikeName", {"TEST_TXT", "RAPORT", "ZASADY.TXT"}, "TEST.TXT"},
  };
  sampleData(w_.installed);
  for (const Case& c : cases) {
    fs::remove_all(w_.dataHome);
    if (!c.inDataHome.empty()) files(w_.dataHome, c.inDataHome);
    EXPECT_EQ(missingDataNote("TEST.TXT", w_),
              rooted(std::string("TEST.TXT is missing in the folder {ROOT}/work. Sample data are in "
                                 "{ROOT}/usr/share/leksotron; to practise on them: mkdir -p "
                                 "~/.local/share/leksotron && cd ~/.local/share/leksotron && cp "
                                 "{ROOT}/usr/share/leksotron/") +
                     c.copied + " . && leksotron"))
        << c.name;
  }
}

TEST_F(Note, InTheDataFolderItselfCopiesWhatIsMissingThere) {
  sampleData(w_.installed);
  files(w_.dataHome, {"RAPORT"});
  w_.folder = w_.dataHome;
  EXPECT_EQ(missingDataNote("TEST.TXT", w_),
            rooted("TEST.TXT is missing in the folder ~/.local/share/leksotron. Sample data are in "
                   "{ROOT}/usr/share/leksotron; to practise on them: cp {ROOT}/usr/share/leksotron/TEST.TXT "
                   "{ROOT}/usr/share/leksotron/ZASADY.TXT . && leksotron"));
}

TEST_F(Note, FindsTheSampleDataUnderTheInstallPrefix) {
  sampleData(w_.prefixed);
  files(w_.installed, {"TEST.TXT"});  // an incomplete copy beside the program does not count
  ASSERT_EQ(installedSampleData(w_), w_.prefixed);
  EXPECT_THAT(missingDataNote("RAPORT", w_), HasSubstr(rooted(" Sample data are in {ROOT}/prefix/share/leksotron; ")));
}

TEST_F(Note, SaysWhatItCanWhenThereIsNoDataFolder) {
  w_.home.clear();
  w_.dataHome.clear();
  sampleData(w_.installed);
  EXPECT_EQ(missingDataNote("ZASADY.TXT", w_),
            rooted("ZASADY.TXT is missing in the folder {ROOT}/work. Sample data are in "
                   "{ROOT}/usr/share/leksotron; copy the files TEST.TXT, RAPORT and ZASADY.TXT into a folder of "
                   "your own and start the program there."));
}

TEST_F(Note, SaysWhereSampleDataComeFromWhenThereAreNone) {
  w_.folder = root_ / "moje testy";
  fs::create_directories(w_.folder);
  EXPECT_EQ(missingDataNote("TEST.TXT", w_),
            rooted("TEST.TXT is missing in the folder '{ROOT}/moje testy'. No sample data were found: the "
                   "leksotron package installs them, and make run in the source folder copies them to "
                   "~/.local/share/leksotron."));
}

TEST_F(Note, NamesTheProgramAsItCanBeStartedFromElsewhere) {
  sampleData(w_.dataHome);
  w_.invokedAs = "./build/leksotron";
  w_.program = w_.home / "src/build/leksotron";
  EXPECT_THAT(missingDataNote("TEST.TXT", w_),
              ::testing::EndsWith("cd ~/.local/share/leksotron && ~/src/build/leksotron"));
  w_.program = root_ / "opt/leksotron/bin/leksotron";
  EXPECT_THAT(missingDataNote("TEST.TXT", w_), ::testing::EndsWith(rooted("&& {ROOT}/opt/leksotron/bin/leksotron")));
}

TEST_F(Note, FilesThatAreThereButCannotBeReadAreNoMissingData) {
  sampleData(w_.installed);
  files(w_.folder, {"TEST.TXT", "RAPORT", "ZASADY.TXT"});
  EXPECT_EQ(missingDataNote("TEST.TXT", w_),
            rooted("TEST.TXT is missing in the folder {ROOT}/work. The file is there but cannot be read: check "
                   "its permissions."));
}

// The command of the note, typed into a shell, gives the pupil's folder the sample data.
TEST_F(Note, ItsCommandCopiesTheSampleData) {
  sampleData(w_.installed);
  const std::string note = missingDataNote("TEST.TXT", w_);
  const std::string lead = "to practise on them: ", tail = " && leksotron";
  const std::size_t from = note.find(lead);
  ASSERT_NE(from, std::string::npos) << note;
  ASSERT_TRUE(note.ends_with(tail)) << note;
  const std::string command = note.substr(from + lead.size(), note.size() - tail.size() - from - lead.size());
  test::Ran ran = test::runProgram({"/bin/sh", "-c", command}, {"HOME=" + w_.home.string()}, w_.folder);
  ASSERT_EQ(ran.status, 0) << command << "\n" << ran.err;
  for (const char* f : {"TEST.TXT", "RAPORT", "ZASADY.TXT"}) {
    std::ifstream in(w_.dataHome / f);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes, std::string(f) + " bytes") << f;
  }
}

TEST(Farewell, OnlyTheMissingFileGetsTheNote) {
  Whereabouts w;
  w.folder = "/nowhere/at/all";
  EXPECT_THAT(farewellFor({0, "", "RAPORT"}, w),
              ::testing::StartsWith("RAPORT is missing in the folder /nowhere/at/all. "));
  // The fatal report, a plain end, an end by a signal, and a farewell of the start-up's own stay as
  // they are.
  for (const EndProgram& end : {EndProgram{1, "Error 72  at pgm-ctr:5", ""}, EndProgram{0, "", ""},
                                EndProgram{129, "", ""}, EndProgram{0, "TEST.TMP zawiera cały zbiór", "TEST.TXT"}})
    EXPECT_EQ(farewellFor(end, w), end.farewell) << end.exitCode;
}

// ---- the start-up's part ----

TEST(MissingFileEnd, LeavesTheNameOfTheFileForTheTerminal) {
  struct Case {
    std::vector<std::string> present;
    std::string missing;
  } cases[] = {
      {{}, "TEST.TXT"},
      {{"TEST.TXT"}, "ZASADY.TXT"},
      {{"TEST.TXT", "ZASADY.TXT"}, "RAPORT"},
  };
  for (const Case& c : cases) {
    Scenario s;
    for (const std::string& f : c.present) s.writeFile(f, "");
    s.start(runLeksotron);
    s.press(Key::ch('x'));
    ASSERT_TRUE(s.ended());
    EXPECT_EQ(s.result().exitCode, 0);
    EXPECT_EQ(s.result().missingFile, c.missing);
    EXPECT_EQ(s.result().farewell, "");
  }
}

TEST(MissingFileEnd, EscapeOnTheTitleLeavesNothing) {
  Scenario s;
  for (const char* f : {"TEST.TXT", "ZASADY.TXT", "RAPORT"}) s.writeFile(f, "");
  s.start(runLeksotron);
  s.press(keys::Esc);
  ASSERT_TRUE(s.ended());
  EXPECT_EQ(s.result().farewell, "");
  EXPECT_EQ(s.result().missingFile, "");
}

}  // namespace

// ---- the real program ----

namespace e2e {
namespace {

using namespace std::chrono_literals;

class FirstStartE2e : public TrainerRig {
 protected:
  FirstStartE2e() : TrainerRig("/tmp/lk-first-start-e2e-XXXXXX") {}
  // All rows of the terminal as one text: a long line wraps at the right margin.
  std::string terminalText() const {
    std::string all;
    for (int r = 1; r <= vt_->rows(); ++r) all += vt_->text(r);
    return all;
  }
};

TEST_F(FirstStartE2e, TheRestoredTerminalSaysWhereToStart) {
  const fs::path data = fs::path(dir_) / "home/.local/share/leksotron";
  fs::create_directories(data);
  for (const char* f : {"TEST.TXT", "ZASADY.TXT", "RAPORT"}) std::ofstream(data / f) << "";
  // A folder named on the command line is used as it is, so its missing file ends the start.
  Launch l;
  l.program = LK_BINARY_DIR "/leksotron";
  l.args = {dir_};
  // In Polish, from the catalogue: the note is a command-line text.
  l.env = {{"SDL_AUDIODRIVER", "dummy"}, {"HOME", dir_ + "/home"}, {"LANGUAGE", "pl"}};
  l.unset = {"XDG_DATA_HOME"};
  VtHarness& vt = launch(std::move(l));
  ASSERT_TRUE(vt.waitForText(14, 35, "TEST.TXT !!!")) << vt.screenText();
  vt.sendKeys("x");
  ASSERT_TRUE(vt.waitExit(5s));
  EXPECT_EQ(vt.exitCode(), 0);
  vt.pump();
  EXPECT_FALSE(vt.altScreen());
  EXPECT_THAT(terminalText(), HasSubstr("Brak zbioru TEST.TXT w katalogu " + dir_ +
                                        ". Dane do ćwiczeń są w ~/.local/share/leksotron; aby na nich ćwiczyć: "
                                        "cd ~/.local/share/leksotron && " LK_BINARY_DIR "/leksotron"))
      << vt.screenText();
  EXPECT_EQ(terminalText().find("W katalogu brak zbioru"), std::string::npos) << "the screens are gone";
}

}  // namespace
}  // namespace e2e
}  // namespace lk
