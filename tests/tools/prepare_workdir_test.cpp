// The data folder that make run starts the trainer in: where it is by the XDG rules, and which of the
// shipped files it gets (never one the pupil already has, under any spelling of its name).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/RunProgram.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class PrepareWorkdir : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lk-workdir-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "data");
    fs::create_directories(root_ / "repo");
    for (const char* f : {"TEST.TXT", "RAPORT", "ZASADY.TXT"}) write(root_ / "data" / f, std::string("shipped ") + f);
  }
  void TearDown() override { fs::remove_all(root_); }

  static void write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The script run from the repository folder, as make runs it; `env` as for runProgram.
  test::Ran prepare(const std::vector<std::string>& env, const std::string& folder = "") {
    std::vector<std::string> args = {"/bin/sh", LK_SOURCE_DIR "/tools/prepare-workdir.sh", (root_ / "data").string()};
    if (!folder.empty()) args.push_back(folder);
    return test::runProgram(args, env, root_ / "repo");
  }
  std::vector<std::string> names(const fs::path& dir) const {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir)) found.push_back(e.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

  fs::path root_;
};

TEST_F(PrepareWorkdir, FindsTheFolderByTheXdgRules) {
  const std::string home = (root_ / "home").string();
  struct Case {
    const char* name;
    std::vector<std::string> env;
    std::string folder;
  } cases[] = {
      {"DataHome", {"HOME=" + home, "XDG_DATA_HOME=" + (root_ / "xdg").string()}, (root_ / "xdg/leksotron").string()},
      {"NoDataHome", {"HOME=" + home, "XDG_DATA_HOME"}, home + "/.local/share/leksotron"},
      {"EmptyDataHome", {"HOME=" + home, "XDG_DATA_HOME="}, home + "/.local/share/leksotron"},
      {"RelativeDataHomeIsIgnored", {"HOME=" + home, "XDG_DATA_HOME=xdg"}, home + "/.local/share/leksotron"},
      {"OnlyADataHome", {"HOME", "XDG_DATA_HOME=" + (root_ / "xdg").string()}, (root_ / "xdg/leksotron").string()},
  };
  for (const Case& c : cases) {
    test::Ran ran = prepare(c.env);
    EXPECT_EQ(ran.status, 0) << c.name << ": " << ran.err;
    EXPECT_EQ(ran.out, c.folder + "\n") << c.name;
    EXPECT_EQ(read(fs::path(c.folder) / "TEST.TXT"), "shipped TEST.TXT") << c.name;
    EXPECT_FALSE(fs::exists(root_ / "repo/xdg")) << c.name << ": nothing relative to the repository";
  }
}

TEST_F(PrepareWorkdir, WithoutAHomeOrADataHomeItFailsClearly) {
  for (const std::vector<std::string>& env : {std::vector<std::string>{"HOME", "XDG_DATA_HOME"},
                                              {"HOME=", "XDG_DATA_HOME=xdg"},
                                              {"HOME=home", "XDG_DATA_HOME"}}) {
    test::Ran ran = prepare(env);
    EXPECT_EQ(ran.status, 1) << env[0] << " " << env[1];
    EXPECT_EQ(ran.out, "");
    EXPECT_THAT(ran.err, HasSubstr("neither XDG_DATA_HOME nor HOME is an absolute path"));
    EXPECT_EQ(names(root_ / "repo"), std::vector<std::string>{}) << "nothing made anywhere";
  }
}

TEST_F(PrepareWorkdir, AFolderNamedByTheCallerIsUsedAsItIs) {
  const fs::path folder = root_ / "own folder";
  test::Ran ran = prepare({"HOME", "XDG_DATA_HOME"}, folder.string());
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, folder.string() + "\n");
  EXPECT_EQ(names(folder), (std::vector<std::string>{"RAPORT", "TEST.TXT", "ZASADY.TXT"}));
}

TEST_F(PrepareWorkdir, KeepsThePupilsFilesUnderAnySpellingOfTheirNames) {
  const fs::path folder = root_ / "w";
  struct Case {
    const char* name;
    std::vector<std::string> own;     // the pupil's files before
    std::vector<std::string> copied;  // the shipped files added
  } cases[] = {
      {"Empty", {}, {"RAPORT", "TEST.TXT", "ZASADY.TXT"}},
      {"OtherCase", {"test.txt", "Raport"}, {"ZASADY.TXT"}},
      // A name that a pattern would take for TEST.TXT is another file.
      {"Lookalike", {"TEST_TXT"}, {"RAPORT", "TEST.TXT", "ZASADY.TXT"}},
      {"Longer", {"TEST.TXT.bak", "xRAPORT"}, {"RAPORT", "TEST.TXT", "ZASADY.TXT"}},
      {"Same", {"TEST.TXT", "RAPORT", "ZASADY.TXT"}, {}},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const std::string& name : c.own) write(folder / name, "mine");
    test::Ran ran = prepare({}, folder.string());
    ASSERT_EQ(ran.status, 0) << c.name << ": " << ran.err;
    std::vector<std::string> expected = c.own;
    expected.insert(expected.end(), c.copied.begin(), c.copied.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(folder), expected) << c.name;
    for (const std::string& name : c.own) EXPECT_EQ(read(folder / name), "mine") << c.name << ": " << name;
    for (const std::string& name : c.copied) EXPECT_EQ(read(folder / name), "shipped " + name) << c.name;
  }
}

}  // namespace
}  // namespace lk
