#include "convert/Cli.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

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
  write("tests.txt", "# two tests\n\nChleb i herbata\n\nMorze\n");
  ASSERT_EQ(run({"build-tests", path("tests.txt"), path("TEST.TXT"), path("RAPORT")}), kExitDone) << err_.str();
  EXPECT_EQ(read("RAPORT"), "2\r\n");
  EXPECT_EQ(err_.str(), "");
  ASSERT_EQ(run({"list", path("TEST.TXT")}), kExitDone);
  EXPECT_THAT(out_.str(), HasSubstr("# Test 2 [rz/ż]\nMorze\n"));
}

TEST_F(ConvertCli, BadInputFailsAndLeavesTheOldOutputs) {
  write("TEST.TXT", "old tests");
  write("RAPORT", "old count");
  write("tests.txt", "dobry\n\nzły € bo z euro\n");
  EXPECT_EQ(run({"build-tests", path("tests.txt"), path("TEST.TXT"), path("RAPORT")}), kExitRefused);
  EXPECT_EQ(err_.str(), "leksotron-convert: " + path("tests.txt") +
                            ":3:5: character \xC2\xAB\xE2\x82\xAC\xC2\xBB (U+20AC) has no Mazovia code\n");
  EXPECT_EQ(read("TEST.TXT"), "old tests");
  EXPECT_EQ(read("RAPORT"), "old count");
  EXPECT_EQ(files(), (std::vector<std::string>{"RAPORT", "TEST.TXT", "tests.txt"}));
}

TEST_F(ConvertCli, AnOutputThatCannotBeWrittenLeavesNoOutputChanged) {
  write("TEST.TXT", "old tests");
  write("tests.txt", "chleb\n");
  // RAPORT cannot be created, so TEST.TXT must not be replaced either.
  EXPECT_EQ(run({"build-tests", path("tests.txt"), path("TEST.TXT"), path("missing/RAPORT")}), kExitRefused);
  EXPECT_THAT(err_.str(), HasSubstr("missing/RAPORT: cannot write: No such file or directory; no output was changed"));
  EXPECT_EQ(read("TEST.TXT"), "old tests");
  // An output that is a folder: refused before anything is written.
  fs::create_directory(dir_ / "ZASADY.TXT");
  write("z.txt", "strona\n*\n");
  EXPECT_EQ(run({"build-rules", path("z.txt"), path("ZASADY.TXT")}), kExitRefused);
  EXPECT_THAT(err_.str(), HasSubstr("ZASADY.TXT: cannot write: Is a directory"));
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
      EXPECT_THAT(err_.str(), HasSubstr("b and b are the same file"));
    } else {
      EXPECT_EQ(status, kExitUsage);
      EXPECT_THAT(err_.str(), HasSubstr(c.message));
    }
  }
  EXPECT_EQ(run({"list", path("none.txt")}), kExitRefused);
  EXPECT_THAT(err_.str(), HasSubstr("none.txt: cannot open: No such file or directory"));
}

// Inputs and outputs are compared as files, not as names: a command that would overwrite its own
// source, or write both outputs into one file, is refused before anything is read or written.
TEST_F(ConvertCli, FilesOfACommandMustBeDifferentFiles) {
  write("tests.txt", "chleb\n");
  write("X.TXT", "old");
  fs::create_symlink("tests.txt", dir_ / "link.txt");
  const std::vector<std::vector<std::string>> refused = {
      {"build-tests", path("tests.txt"), dir_.string() + "/./X.TXT", path("X.TXT")},
      {"build-tests", path("tests.txt"), path("tests.txt"), path("R")},
      {"build-tests", path("tests.txt"), path("T"), path("link.txt")},
      {"to-mazovia", path("tests.txt"), dir_.string() + "/./tests.txt"},
      {"build-tests", path("tests.txt"), path("NEW"), dir_.string() + "/./NEW"},
  };
  for (const auto& args : refused) {
    EXPECT_EQ(run(args), kExitRefused) << args[2] << " " << args.back();
    EXPECT_THAT(err_.str(), HasSubstr("are the same file"));
  }
  EXPECT_EQ(read("tests.txt"), "chleb\n");
  EXPECT_EQ(read("X.TXT"), "old");
  EXPECT_EQ(files(), (std::vector<std::string>{"X.TXT", "link.txt", "tests.txt"}));
}

// A hard link has a name of its own and no link to look through: only the file's device and inode
// show that it is the input, or the other output. Each command refuses it before anything is written,
// and no .BAK appears over the input.
TEST_F(ConvertCli, AHardLinkOfAFileOfTheCommandIsTheSameFile) {
  const std::string source = "chleb\n";
  const std::string mazovia = "chleb\r\n";
  write("tests.txt", source);
  write("zasady.txt", "Zasady\n*\n");
  write("OLD.TXT", mazovia);
  write("TEST.TXT", "1,\"@\"\r\n1,\"kot\"\r\n1,\"*\"\r\n");
  write("RAPORT", "1\r\n");
  fs::create_hard_link(dir_ / "tests.txt", dir_ / "twin.txt");
  fs::create_hard_link(dir_ / "zasady.txt", dir_ / "rules-twin");
  fs::create_hard_link(dir_ / "OLD.TXT", dir_ / "old-twin");
  fs::create_hard_link(dir_ / "TEST.TXT", dir_ / "test-twin");
  const std::vector<std::string> before = files();
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{"to-mazovia", path("tests.txt"), path("twin.txt")}},
      {{"to-utf8", path("OLD.TXT"), path("old-twin")}},
      {{"build-tests", path("tests.txt"), path("twin.txt"), path("R")}},
      {{"build-tests", path("tests.txt"), path("T"), path("twin.txt")}},
      {{"build-tests", path("tests.txt"), path("TEST.TXT"), path("test-twin")}},
      {{"append", path("tests.txt"), path("TEST.TXT"), path("test-twin")}},
      {{"append", path("tests.txt"), path("twin.txt"), path("RAPORT")}},
      {{"build-rules", path("zasady.txt"), path("rules-twin")}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), kExitRefused) << c.args[0] << " " << c.args.back();
    EXPECT_THAT(err_.str(), HasSubstr("are the same file")) << c.args[0] << " " << c.args.back();
    EXPECT_EQ(read("tests.txt"), source);
    EXPECT_EQ(read("OLD.TXT"), mazovia);
    EXPECT_EQ(read("RAPORT"), "1\r\n");
    EXPECT_EQ(files(), before) << "nothing written, no .BAK: " << c.args[0] << " " << c.args.back();
  }
}

// Both outputs are replaced, or neither: a RAPORT that cannot be replaced leaves TEST.TXT as it was.
TEST_F(ConvertCli, BothOutputsOrNeither) {
  write("tests.txt", "chleb\n");
  write("TEST.TXT", "old tests");
  fs::create_directory(dir_ / "RAPORT");
  EXPECT_EQ(run({"build-tests", path("tests.txt"), path("TEST.TXT"), path("RAPORT")}), kExitRefused);
  EXPECT_EQ(read("TEST.TXT"), "old tests");
  EXPECT_TRUE(fs::is_directory(dir_ / "RAPORT"));
  EXPECT_EQ(files(), (std::vector<std::string>{"RAPORT", "TEST.TXT", "tests.txt"}));
}

// An existing output is replaced the way the trainer saves: its permissions and its link kept, the old
// file beside it as .BAK; and a summary says what was written.
TEST_F(ConvertCli, ReplacingKeepsModeLinkAndTheOldFile) {
  write("tests.txt", "# Chleb [ch/h]\nChleb i herbata\n\n# Rzeka [rz/ż]\nrzeka\n");
  fs::create_directory(dir_ / "shared");
  write("shared/TEST.TXT", "old tests");
  write("RAPORT", "1\r\n");
  fs::permissions(dir_ / "shared/TEST.TXT",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write);
  fs::create_symlink("shared/TEST.TXT", dir_ / "TEST.TXT");
  ASSERT_EQ(run({"build-tests", path("tests.txt"), path("TEST.TXT"), path("RAPORT")}), kExitDone) << err_.str();
  EXPECT_TRUE(fs::is_symlink(dir_ / "TEST.TXT"));
  EXPECT_EQ(read("TEST.TXT"), "1,\"@\"\r\n1,\"Chleb i herbata\"\r\n1,\"*\"\r\n2,\"@\"\r\n2,\"rzeka\"\r\n2,\"*\"\r\n");
  EXPECT_EQ(fs::status(dir_ / "shared/TEST.TXT").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write);
  EXPECT_EQ(read("shared/TEST.TXT.BAK"), "old tests");
  EXPECT_EQ(read("RAPORT.BAK"), "1\r\n");
  EXPECT_EQ(out_.str(), "leksotron-convert: 2 tests (ch/h 1, rz/ż 1), 2 lines; wrote " + path("TEST.TXT") + " and " +
                            path("RAPORT") + " (the old " + path("TEST.TXT") + ".BAK, " + path("RAPORT") +
                            ".BAK keep the files replaced)\n");
}

// An output that is no file is written into as it is: a FIFO, or - for standard output.
TEST_F(ConvertCli, AnOutputThatIsNoFileIsWrittenDirectly) {
  write("in.txt", "Żółw\n");
  ASSERT_EQ(run({"to-mazovia", path("in.txt"), "-"}), kExitDone) << err_.str();
  EXPECT_EQ(out_.str(), "\xA1\xA2\x92w\r\n");
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] { got = read("pipe"); });
  EXPECT_EQ(run({"to-mazovia", path("in.txt"), path("pipe")}), kExitDone) << err_.str();
  reader.join();
  EXPECT_EQ(got, "\xA1\xA2\x92w\r\n");
  EXPECT_TRUE(fs::is_fifo(dir_ / "pipe"));
}

// Malformed UTF-8 is refused as such, never taken for another character, and the bytes are named in
// hexadecimal, never echoed (a terminal would act on them).
TEST_F(ConvertCli, MalformedUtf8IsRefusedAndNeverEchoed) {
  struct Case {
    std::string bytes, named;
  } cases[] = {
      {"\xC0\xAA", "C0 AA"},                       // an overlong '*'
      {"\xC0\xA2", "C0 A2"},                       // an overlong '"'
      {"\xF8\x88\x80\x80\x80", "F8 88 80 80 80"},  // five bytes: no such form
      {"\xED\xA0\x80", "ED A0 80"},                // a lone surrogate
      {"\xF4\x90\x80\x80", "F4 90 80 80"},         // above U+10FFFF
  };
  for (const Case& c : cases) {
    write("in.txt", "ab" + c.bytes + "\n");
    EXPECT_EQ(run({"to-mazovia", path("in.txt"), path("OUT")}), kExitRefused);
    EXPECT_EQ(err_.str(), "leksotron-convert: " + path("in.txt") + ":1:3: malformed UTF-8 (bytes " + c.named +
                              "; the file must be saved as UTF-8)\n");
    EXPECT_EQ(err_.str().find(c.bytes), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(dir_ / "OUT"));
}

TEST_F(ConvertCli, EveryFaultOfASourceIsToldAtOnceAndNothingIsWritten) {
  write("tests.txt", "dobry \"cytat\"\n\nzły € bo z euro\n\n" + std::string(69, 'a') + "\n");
  EXPECT_EQ(run({"build-tests", path("tests.txt"), path("TEST.TXT"), path("RAPORT")}), kExitRefused);
  const std::string src = "leksotron-convert: " + path("tests.txt");
  EXPECT_EQ(err_.str(), src + ":1:7: a double quote cannot be stored in a test (it closes the record's text)\n" + src +
                            ":1:13: a double quote cannot be stored in a test (it closes the record's text)\n" + src +
                            ":3:5: character \xC2\xAB\xE2\x82\xAC\xC2\xBB (U+20AC) has no Mazovia code\n" + src +
                            ":5:69: line of 69 characters; a stored line holds at most 68\n"
                            "leksotron-convert: 4 faults; nothing was written\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"tests.txt"}));
}

TEST_F(ConvertCli, AFileInTheTrainersFormatIsNamedAsSuch) {
  write("TEST.TXT", "1,\"@\"\r\n1,\"\xA1\xA2\x92w\"\r\n1,\"*\"\r\n");
  EXPECT_EQ(run({"build-tests", path("TEST.TXT"), path("T2"), path("R2")}), kExitRefused);
  EXPECT_THAT(err_.str(), HasSubstr("this is a file in the trainer's own format"));
  EXPECT_THAT(err_.str(), HasSubstr("leksotron-convert list " + path("TEST.TXT")));
  EXPECT_EQ(run({"to-mazovia", path("TEST.TXT"), path("T2")}), kExitRefused);
  EXPECT_THAT(err_.str(), HasSubstr("leksotron-convert to-utf8 " + path("TEST.TXT")));
  EXPECT_EQ(files(), (std::vector<std::string>{"TEST.TXT"}));
}

TEST_F(ConvertCli, AppendAddsTestsThatGoOnFromTheCount) {
  write("TEST.TXT", "1,\"@\"\r\n1,\"kot\"\r\n1,\"*\"\r\n");
  write("RAPORT", "1\r\n");
  write("new.txt", "# Chleb [ch/h]\nChleb\n\n# Rzeka [rz/ż]\nrzeka\n");
  ASSERT_EQ(run({"append", path("new.txt"), path("TEST.TXT"), path("RAPORT")}), kExitDone) << err_.str();
  EXPECT_EQ(read("TEST.TXT"),
            "1,\"@\"\r\n1,\"kot\"\r\n1,\"*\"\r\n2,\"@\"\r\n2,\"Chleb\"\r\n2,\"*\"\r\n"
            "3,\"@\"\r\n3,\"rzeka\"\r\n3,\"*\"\r\n");
  EXPECT_EQ(read("RAPORT"), "3\r\n");
  EXPECT_THAT(out_.str(), HasSubstr("2 tests (ch/h 1, rz/ż 1), 2 lines added as tests 2-3"));
  // A source with a fault adds nothing; a collection that is not there is not made up.
  write("bad.txt", "zły € test\n");
  EXPECT_EQ(run({"append", path("bad.txt"), path("TEST.TXT"), path("RAPORT")}), kExitRefused);
  EXPECT_EQ(run({"append", path("new.txt"), path("NONE.TXT"), path("RAPORT")}), kExitRefused);
  EXPECT_THAT(err_.str(), HasSubstr("NONE.TXT: no such collection file to add to"));
  EXPECT_EQ(read("RAPORT"), "3\r\n");
  EXPECT_EQ(files(),
            (std::vector<std::string>{"RAPORT", "RAPORT.BAK", "TEST.TXT", "TEST.TXT.BAK", "bad.txt", "new.txt"}));
}

// The old collection stays as .BAK; the new tests go behind what every reader reads of it, after a
// line end that its last line may lack and before nothing that a byte 26 would hide.
TEST_F(ConvertCli, AppendKeepsTheOldFilesAsBak) {
  const std::string oneTest = "1,\"@\"\r\n1,\"kot\"\r\n1,\"*\"\r\n";
  const std::string added = "2,\"@\"\r\n2,\"Chleb\"\r\n2,\"*\"\r\n";
  struct Case {
    const char* what;
    std::string old;
    std::string expected;
  } cases[] = {
      {"a whole file", oneTest, oneTest + added},
      {"a last line without its end", oneTest.substr(0, oneTest.size() - 2), oneTest + added},
      {"a byte 26 behind the data", oneTest + "\x1A", oneTest + added},
      {"bytes behind a byte 26", oneTest + "\x1A" + "3,\"hidden\"\r\n", oneTest + added},
  };
  write("new.txt", "# Chleb [ch/h]\nChleb\n");
  for (const Case& c : cases) {
    fs::remove(dir_ / "TEST.TXT.BAK");
    fs::remove(dir_ / "RAPORT.BAK");
    write("TEST.TXT", c.old);
    write("RAPORT", "1\r\n");
    ASSERT_EQ(run({"append", path("new.txt"), path("TEST.TXT"), path("RAPORT")}), kExitDone) << err_.str();
    EXPECT_EQ(read("TEST.TXT"), c.expected) << c.what;
    EXPECT_EQ(read("RAPORT"), "2\r\n") << c.what;
    EXPECT_EQ(read("TEST.TXT.BAK"), c.old) << c.what;
    EXPECT_EQ(read("RAPORT.BAK"), "1\r\n") << c.what;
    EXPECT_THAT(out_.str(), HasSubstr(".BAK")) << c.what;
  }
}

// Pasted punctuation is said once, with its count, and the quotes read back as the code page's.
TEST_F(ConvertCli, TypographicPunctuationIsSaidOnce) {
  write("tests.txt",
        "# Dialog [u/\xC3\xB3]\n\xE2\x80\x9E"
        "Du\xC5\xBCo\xE2\x80\x9D \xE2\x80\x93 mruk, u u u u u u u u u\u2026\n"
        "\xE2\x80\x9ETu\xE2\x80\x9D, rzek\xC5\x82"
        "a\n");
  ASSERT_EQ(run({"build-tests", path("tests.txt"), path("TEST.TXT"), path("RAPORT")}), kExitDone) << err_.str();
  const std::string note = "note: 6 typographic characters taken as the nearest of the code page:";
  EXPECT_THAT(err_.str(), HasSubstr(note));
  EXPECT_EQ(err_.str().find(note), err_.str().rfind(note)) << "said once";
  EXPECT_THAT(err_.str(), HasSubstr("2 \xC3\x97 \xE2\x80\x9D as \xC2\xBB"));
  EXPECT_THAT(read("TEST.TXT"), HasSubstr("1,\"\xAE"
                                          "Du\xA7o\xAF - mruk"));
  ASSERT_EQ(run({"list", path("TEST.TXT")}), kExitDone) << err_.str();
  EXPECT_THAT(out_.str(), HasSubstr("\xC2\xAB"
                                    "Tu\xC2\xBB, rzek\xC5\x82"
                                    "a\n"));
  EXPECT_EQ(err_.str(), "");
}

TEST_F(ConvertCli, TheProgramExitsWithItsStatus) {
  write("bad.txt", "\"cytat\"\n");
  auto status = [&](const std::string& args) {
    std::string command =
        std::string("'") + LK_CONVERT_PROGRAM + "' " + args + " >'" + path("out") + "' 2>'" + path("err") + "'";
    int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  };
  EXPECT_EQ(status("--version"), 0);
  EXPECT_THAT(read("out"), ::testing::MatchesRegex("leksotron-convert [0-9]+\\.[0-9]+.*\n"));
  EXPECT_EQ(status("--help"), 0);
  EXPECT_THAT(read("out"), HasSubstr("build-tests SRC TEST.TXT RAPORT"));
  EXPECT_EQ(status("build-tests '" + path("bad.txt") + "' '" + path("T") + "' '" + path("R") + "'"), 1);
  EXPECT_THAT(read("err"), HasSubstr("bad.txt:1:1: a double quote cannot be stored"));
  EXPECT_FALSE(fs::exists(dir_ / "T"));
  EXPECT_EQ(status(""), 2);
}

}  // namespace
}  // namespace lk::convert
