// The package as it installs: the files of an unpacked .deb (LK_INSTALLED_ROOT names its root, as
// tools/check-package.sh sets it), the installed programs, and the installed trainer on the installed
// sample data in a real terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness/TrainerRig.h"
#include "harness/VtHarness.h"
#include "support/RunProgram.h"
#include "support/TestUser.h"

namespace lk::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Installed : public TrainerRig {
 protected:
  Installed() : TrainerRig("/tmp/lk-installed-XXXXXX") {}
  void SetUp() override {
    const char* root = std::getenv("LK_INSTALLED_ROOT");
    if (root == nullptr || root[0] == '\0')
      GTEST_SKIP() << "LK_INSTALLED_ROOT is not set: it names the root of an unpacked package "
                      "(tools/check-package.sh builds the package, unpacks it and sets it)";
    root_ = root;
    ASSERT_TRUE(fs::is_directory(root_)) << root_;
    TrainerRig::SetUp();
  }
  fs::path usr(const std::string& rest) const { return root_ / "usr" / rest; }
  VtHarness& startInstalled(Env env, std::vector<std::string> args = {}) {
    Launch l;
    l.program = usr("bin/leksotron").string();
    l.args = std::move(args);
    l.env = std::move(env);
    l.env.emplace_back("SDL_AUDIODRIVER", "dummy");
    l.unset = {"XDG_DATA_HOME"};
    return launch(std::move(l));
  }
  bool mainMenuShown() const { return mainMenuFrameShown() && vt_->cgaBackground(2, 5) == 7; }

  fs::path root_;
};

TEST_F(Installed, PutsEveryFileInItsPlace) {
  for (const char* f : {"bin/leksotron", "bin/leksotron-convert"}) {
    EXPECT_TRUE(fs::is_regular_file(usr(f))) << f;
    EXPECT_NE(fs::status(usr(f)).permissions() & fs::perms::others_exec, fs::perms::none) << f;
  }
  // The sample data as the repository ships them, byte for byte.
  for (const char* f : {"TEST.TXT", "RAPORT", "ZASADY.TXT", "src/tests.txt", "src/zasady.txt"})
    EXPECT_EQ(readAll(usr("share/leksotron") / f), readAll(fs::path(LK_SOURCE_DIR) / "data" / f)) << f;
  for (const char* f :
       {"share/man/man1/leksotron.1.gz", "share/man/man1/leksotron-convert.1.gz", "share/man/pl/man1/leksotron.1.gz",
        "share/man/pl/man1/leksotron-convert.1.gz", "share/locale/pl/LC_MESSAGES/leksotron.mo",
        "share/doc/leksotron/README.md", "share/doc/leksotron/LICENSE", "share/doc/leksotron/changelog.gz",
        "share/doc/leksotron/copyright", "share/applications/leksotron.desktop",
        "share/icons/hicolor/scalable/apps/leksotron.svg", "share/metainfo/org.example.leksotron.metainfo.xml"})
    EXPECT_TRUE(fs::is_regular_file(usr(f))) << f;
}

TEST_F(Installed, ProgramsAnswerFromTheirInstalledPlace) {
  test::Ran version = test::runProgram({usr("bin/leksotron").string(), "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "leksotron " LK_PROJECT_VERSION "\n");
  test::Ran list = test::runProgram({usr("bin/leksotron-convert").string(), "list", usr("share/leksotron/TEST.TXT")});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_FALSE(list.out.empty());
}

TEST_F(Installed, ManualPagesShowWithoutWarnings) {
  if (test::runProgram({"/bin/sh", "-c", "command -v man"}).status != 0)
    GTEST_SKIP() << "man (Debian man-db) is not installed";
  for (const char* page : {"man1/leksotron.1.gz", "man1/leksotron-convert.1.gz", "pl/man1/leksotron.1.gz",
                           "pl/man1/leksotron-convert.1.gz"}) {
    test::Ran shown = test::runProgram({"man", "--warnings", "-E", "UTF-8", "-l", usr("share/man") / page},
                                       {"LC_ALL=C.UTF-8", "MANWIDTH=80"});
    EXPECT_EQ(shown.status, 0) << page;
    EXPECT_EQ(shown.err, "") << page;
    EXPECT_THAT(shown.out, HasSubstr("leksotron")) << page;
  }
  // As `man leksotron` shows them in the POSIX locale: ASCII, without a glyph for a Polish letter.
  for (const char* page : {"man1/leksotron.1.gz", "man1/leksotron-convert.1.gz"}) {
    test::Ran shown =
        test::runProgram({"man", "--warnings", "-l", usr("share/man") / page}, {"LC_ALL=C", "MANWIDTH=80"});
    EXPECT_EQ(shown.status, 0) << page;
    EXPECT_EQ(shown.err, "") << page;
  }
}

TEST_F(Installed, TrainerRunsOnTheInstalledSampleData) {
  for (const char* f : {"TEST.TXT", "RAPORT", "ZASADY.TXT"}) fs::copy_file(usr("share/leksotron") / f, path(f));
  VtHarness& vt = startInstalled({{"HOME", dir_}});
  passTitle([&] { return mainMenuShown(); }, {.timeout = 10s, .quietBeforeEnter = true});

  // The first test of the collection, as the u/ó kind.
  vt.sendKeys(key::Enter);
  ASSERT_TRUE(vt.waitForText(6, 34, "Rodzaj testu")) << vt.screenText();
  vt.sendKeys(key::Enter);
  ASSERT_TRUE(vt.waitForText(6, 22, "Testów jest")) << vt.screenText();
  vt.sendText("1");
  vt.sendKeys(key::Enter);
  ASSERT_TRUE(vt.waitForTextAnywhere("rozpoczęcie testu ENTER")) << vt.screenText();
  EXPECT_EQ(vt.text(2, 5, 17), " Test nr.: 1 ");
  EXPECT_NE(vt.text(4, 5, 72), std::string(68, ' ')) << "the text of the test stands there";

  vt.sendKeys(key::Esc);
  ASSERT_TRUE(vt.waitFor([&] { return mainMenuShown(); })) << vt.screenText();
  vt.sendKeys(key::Esc);
  ASSERT_TRUE(vt.waitForText(13, 27, "Wyjście")) << vt.screenText();
  vt.sendKeys("w");
  ASSERT_TRUE(vt.waitExit(5s));
  EXPECT_EQ(vt.exitCode(), 0);
}

TEST_F(Installed, InANamedFolderWithoutDataTheTrainerPointsToTheInstalledCopy) {
  // In Polish, from the installed catalogue.
  VtHarness& vt = startInstalled({{"HOME", dir_ + "/home"}, {"LANGUAGE", "pl"}}, {dir_});
  ASSERT_TRUE(vt.waitForText(14, 35, "TEST.TXT !!!")) << vt.screenText();
  vt.sendKeys(key::Enter);
  ASSERT_TRUE(vt.waitExit(5s));
  EXPECT_EQ(vt.exitCode(), 0);
  vt.pump();
  std::string all;
  for (int r = 1; r <= vt.rows(); ++r) all += vt.text(r);
  EXPECT_THAT(all, HasSubstr("Brak zbioru TEST.TXT w katalogu " + dir_ + ". Przykładowe dane są w " +
                             usr("share/leksotron").string() + "; aby na nich ćwiczyć: "))
      << vt.screenText();
  EXPECT_THAT(all, HasSubstr(" . && " + usr("bin/leksotron").string())) << vt.screenText();
}

// As a new user would meet it: typed in any folder, the trainer reaches the title on the sample data,
// which the first start copied to the user's own data folder.
TEST_F(Installed, ANewUserReachesTheTitleFromAnyFolder) {
  if (std::optional<std::string> why = test::TestUser::unavailable()) GTEST_SKIP() << *why;
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  const fs::path home = fs::path(dir_) / "home";
  test::TestUser user("lki" + std::to_string(::getpid()) + fs::path(dir_).filename().string().substr(13), home);
  ASSERT_TRUE(user.made()) << user.error();
  const fs::path anywhere = fs::path(dir_) / "anywhere";
  fs::create_directories(anywhere);
  ASSERT_TRUE(user.own(anywhere));

  Launch l;
  l.program = "/usr/bin/setpriv";
  l.args = user.runAs(usr("bin/leksotron").string());
  l.env = {{"HOME", home.string()},
           {"USER", user.name()},
           {"LOGNAME", user.name()},
           {"SDL_AUDIODRIVER", "dummy"},
           {"XDG_STATE_HOME", (home / ".local/state").string()}};
  l.unset = {"XDG_DATA_HOME"};
  l.workdir = anywhere.string();
  vt_ = std::make_unique<VtHarness>(l);
  ASSERT_TRUE(vt_->waitFor([&] { return titleShown(); }, 10s)) << vt_->screenText();
  vt_->sendKeys(key::Esc);
  ASSERT_TRUE(vt_->waitExit(5s)) << vt_->screenText();
  EXPECT_EQ(vt_->exitCode(), 0);
  for (const char* f : {"TEST.TXT", "RAPORT", "ZASADY.TXT"})
    EXPECT_EQ(readAll(home / ".local/share/leksotron" / f), readAll(usr("share/leksotron") / f)) << f;
  EXPECT_TRUE(fs::is_empty(anywhere));
  vt_.reset();
}

// The menu entry and the metadata as installed pass the validators desktops and software centres use
// (tools/check-package.sh installs them).
TEST_F(Installed, MenuEntryAndMetadataValidate) {
  if (test::runProgram({"/bin/sh", "-c", "command -v desktop-file-validate && command -v appstreamcli"}).status != 0)
    GTEST_SKIP() << "desktop-file-validate or appstreamcli is not installed (tools/install-deps.sh lint)";
  test::Ran desktop = test::runProgram({"desktop-file-validate", usr("share/applications/leksotron.desktop").string()});
  EXPECT_EQ(desktop.status, 0) << desktop.out << desktop.err;
  EXPECT_EQ(desktop.out + desktop.err, "");
  test::Ran meta = test::runProgram({"appstreamcli", "validate", "--no-net", "--pedantic",
                                     usr("share/metainfo/org.example.leksotron.metainfo.xml").string()});
  EXPECT_EQ(meta.status, 0) << meta.out << meta.err;
  // The icon the entry names is where the icon theme looks for it.
  EXPECT_TRUE(fs::is_regular_file(usr("share/icons/hicolor/scalable/apps/leksotron.svg")));
}

// The Polish catalogue is found where the package put it.
TEST_F(Installed, AnswersInTheLanguageOfTheLocale) {
  for (const char* program : {"bin/leksotron", "bin/leksotron-convert"}) {
    test::Ran polish = test::runProgram({usr(program).string(), "--help"}, {"LC_ALL", "LANG=C.UTF-8", "LANGUAGE=pl"});
    EXPECT_EQ(polish.status, 0) << program;
    EXPECT_THAT(polish.out, ::testing::AnyOf(HasSubstr("Użycie:"), HasSubstr("przygotowuje"))) << program;
    test::Ran english = test::runProgram({usr(program).string(), "--help"}, {"LC_ALL", "LANG=C", "LANGUAGE"});
    EXPECT_THAT(english.out, ::testing::AnyOf(HasSubstr("Usage:"), HasSubstr("prepares"))) << program;
  }
}

}  // namespace
}  // namespace lk::e2e
