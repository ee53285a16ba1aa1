#include "convert/Cli.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace lk::convert {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class ConvertCli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lk-convert-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void write(const std::string& name, std::string_view bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  int run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return runConvert(args, out_, err_);
  }

  fs::path dir_;
  std::ostringstream out_, err_;
};

TEST_F(ConvertCli, ConvertsBothWays) {
  write("in.txt", "Żółw\npije\n");
  ASSERT_EQ(run({"to-mazovia", path("in.txt"), path("OUT.TXT")}), kExitDone) << err_.str();
  EXPECT_EQ(read("OUT.TXT"), "\xA1\xA2\x92w\r\npije\r\n");
  ASSERT_EQ(run({"to-utf8", path("OUT.TXT"), path("back.txt")}), kExitDone) << err_.str();
  EXPECT_EQ(read("back.txt"), "Żółw\npije\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"OUT.TXT", "back.txt", "in.txt"}));
}

TEST_F(ConvertCli, BuildsAndListsACollection) {
  write("tests.txt", "# two tests\nChleb i herbata\n\nMorze\n");
  ASSERT_EQ(run({"build-tests", path("tests.txt"), path("TEST.TXT"), path("RAPORT")}), kExitDone) << err_.str();
  EXPECT_EQ(read("RAPORT"), "2\r\n");
  EXPECT_EQ(err_.str(), "");
  ASSERT_EQ(run({"list", path("TEST.TXT")}), kExitDone);
  EXPECT_THAT(out_.str(), HasSubstr("# Test 2\nMorze\n"));
}

TEST_F(ConvertCli, BadInputFailsAndLeavesTheOldOutputs) {
  write("TEST.TXT", "old tests");
  write("RAPORT", "old count");
  write("tests.txt", "dobry\n\nzły – bo z pauzą\n");
  EXPECT_EQ(run({"build-tests", path("tests.txt"), path("TEST.TXT"), path("RAPORT")}), kExitRefused);
  EXPECT_EQ(err_.str(), "leksotron-convert: " + path("tests.txt") +
                            ":3:5: character \xC2\xAB\xE2\x80\x93\xC2\xBB (U+2013) has no Mazovia code\n");
  EXPECT_EQ(read("TEST.TXT"), "old tests");
  EXPECT_EQ(read("RAPORT"), "old count");
  EXPECT_EQ(files(), (std::vector<std::string>{"RAPORT", "TEST.TXT", "tests.txt"}));
}

TEST_F(ConvertCli, AnOutputThatCannotBeWrittenLeavesNoOutputChanged) {
  write("TEST.TXT", "old tests");
  write("tests.txt", "chleb\n");
  // RAPORT cannot be created, so TEST.TXT must not be replaced either.
  EXPECT_EQ(run({"build-tests", path("tests.txt"), path("TEST.TXT"), path("missing/RAPORT")}), kExitRefused);
  EXPECT_THAT(err_.str(), HasSubstr("missing/RAPORT: cannot create a temporary file: No such file or directory"));
  EXPECT_EQ(read("TEST.TXT"), "old tests");
  // An output that is a folder: the rename fails after the temporary file was written.
  fs::create_directory(dir_ / "ZASADY.TXT");
  write("z.txt", "strona\n*\n");
  EXPECT_EQ(run({"build-rules", path("z.txt"), path("ZASADY.TXT")}), kExitRefused);
  EXPECT_THAT(err_.str(), HasSubstr("ZASADY.TXT: cannot replace"));
  EXPECT_EQ(files(), (std::vector<std::string>{"TEST.TXT", "ZASADY.TXT", "tests.txt", "z.txt"}));
}

TEST_F(ConvertCli, UsageErrorsAreTold) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "no command given"},
      {{"convert"}, "unknown command 'convert'"},
      {{"to-utf8", "a"}, "to-utf8 takes 2 file names, not 1"},
      {{"build-tests", "a", "b", "b"}, ""},
  };
  for (const Case& c : cases) {
    int status = run(c.args);
    if (c.message.empty()) {
      EXPECT_EQ(status, kExitRefused);
      EXPECT_THAT(err_.str(), HasSubstr("two different files"));
    } else {
      EXPECT_EQ(status, kExitUsage);
      EXPECT_THAT(err_.str(), HasSubstr(c.message));
    }
  }
  EXPECT_EQ(run({"list", path("none.txt")}), kExitRefused);
  EXPECT_THAT(err_.str(), HasSubstr("none.txt: cannot open: No such file or directory"));
}

TEST_F(ConvertCli, TheProgramExitsWithItsStatus) {
  write("bad.txt", "\"cytat\"\n");
  auto status = [&](const std::string& args) {
    std::string command = std::string("'") + LK_CONVERT_PROGRAM + "' " + args + " >'" + path("out") + "' 2>'" +
                          path("err") + "'";
    int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  };
  EXPECT_EQ(status("--help"), 0);
  EXPECT_THAT(read("out"), HasSubstr("build-tests SRC TEST.TXT RAPORT"));
  EXPECT_EQ(status("build-tests '" + path("bad.txt") + "' '" + path("T") + "' '" + path("R") + "'"), 1);
  EXPECT_THAT(read("err"), HasSubstr("bad.txt:1:1: a double quote cannot be stored"));
  EXPECT_FALSE(fs::exists(dir_ / "T"));
  EXPECT_EQ(status(""), 2);
}

}  // namespace
}  // namespace lk::convert
