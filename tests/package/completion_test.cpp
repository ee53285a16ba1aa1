// Bash completion of both programs: the script is sourced in bash as bash-completion would, and asked
// for what it offers after the words typed so far.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunProgram.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using ::testing::UnorderedElementsAreArray;

const fs::path kScripts = fs::path(LK_SOURCE_DIR) / "packaging/completions";

// What the completion of `program` offers for `words` (the last being the word under completion),
// run in `folder`. The function is the one the script registers with `complete`.
std::vector<std::string> offered(const fs::path& script, const std::string& program,
                                 const std::vector<std::string>& words, const fs::path& folder) {
  std::string line = "source \"$1\"; f=$(complete -p " + program +
                     " | sed -n 's/.*-F \\([^ ]*\\).*/\\1/p'); [ -n \"$f\" ] || exit 3; COMP_WORDS=(" + program;
  for (std::size_t i = 0; i < words.size(); ++i) line += " \"${" + std::to_string(i + 2) + "}\"";
  line += "); COMP_CWORD=" + std::to_string(words.size()) + "; \"$f\"; printf '%s\\n' \"${COMPREPLY[@]}\"";
  std::vector<std::string> argv = {"bash", "--norc", "--noprofile", "-c", line, "completion", script.string()};
  argv.insert(argv.end(), words.begin(), words.end());
  test::Ran ran = test::runProgram(argv, {}, folder);
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.err, "");
  std::vector<std::string> out;
  std::istringstream in(ran.out);
  for (std::string w; std::getline(in, w);)
    if (!w.empty()) out.push_back(w);
  return out;
}

class Completion : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::runProgram({"/bin/sh", "-c", "command -v bash"}).status != 0) GTEST_SKIP() << "bash is not installed";
    char pattern[] = "/tmp/lk-completion-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "klasa-3b");
    fs::create_directory(dir_ / "klasa-4a");
    std::ofstream(dir_ / "klasa.txt") << "";
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  fs::path dir_;
};

struct Case {
  const char* program;
  std::vector<std::string> words;
  std::vector<std::string> offered;
};

TEST_F(Completion, OffersTheOptionsAndNamesOfEachProgram) {
  const Case cases[] = {
      {"leksotron", {"--"}, {"--cicho", "--wyniki", "--help", "--version"}},
      {"leksotron", {"-"}, {"--cicho", "--wyniki", "-h", "--help", "-V", "--version"}},
      {"leksotron", {"--c"}, {"--cicho"}},
      {"leksotron", {"klasa-3b", "--"}, {"--cicho"}},   // after a folder only what goes with one
      {"leksotron", {"kl"}, {"klasa-3b", "klasa-4a"}},  // folders, not files
      {"leksotron", {"--cicho", "klasa-4"}, {"klasa-4a"}},
      {"leksotron",
       {"--wyniki", "--"},
       {"--csv", "--csv=podsumowanie", "--csv=wyniki", "--csv=wyrazy", "--html", "--xlsx"}},
      {"leksotron",
       {"--wyniki", "-"},
       {"--csv", "--csv=podsumowanie", "--csv=wyniki", "--csv=wyrazy", "--html", "--xlsx", "-o"}},
      {"leksotron", {"--wyniki", "--csv=w"}, {"--csv=wyniki", "--csv=wyrazy"}},
      // bash splits a word at "=": the table on its own
      {"leksotron", {"--wyniki", "--csv", "="}, {"podsumowanie", "wyniki", "wyrazy"}},
      {"leksotron", {"--wyniki", "--csv", "=", "p"}, {"podsumowanie"}},
      {"leksotron", {"--wyniki", "-o", "klasa"}, {"klasa-3b", "klasa-4a", "klasa.txt"}},  // the file written
      {"leksotron", {"--wyniki", "--xlsx", "klasa."}, {"klasa.txt"}},
      {"leksotron", {"--wyniki", "klasa-3"}, {"klasa-3b"}},
      {"leksotron", {"--help", ""}, {}},
      {"leksotron-convert",
       {""},
       {"to-mazovia", "to-utf8", "build-tests", "append", "build-rules", "list", "-h", "--help", "-V", "--version"}},
      {"leksotron-convert", {"build-"}, {"build-tests", "build-rules"}},
      {"leksotron-convert", {"list", "klasa"}, {"klasa-3b", "klasa-4a", "klasa.txt"}},  // files too
      {"leksotron-convert", {"--version", ""}, {}},
  };
  for (const Case& c : cases) {
    std::string typed;
    for (const std::string& w : c.words) typed += " '" + w + "'";
    EXPECT_THAT(offered(kScripts / c.program, c.program, c.words, dir_), UnorderedElementsAreArray(c.offered))
        << c.program << typed;
  }
}

// Registered for its own program only: another program's completion is not taken over.
TEST_F(Completion, EachScriptCompletesItsOwnProgram) {
  for (const char* program : {"leksotron", "leksotron-convert"}) {
    test::Ran ran = test::runProgram({"bash", "--norc", "--noprofile", "-c", "source \"$1\"; complete -p", "completion",
                                      (kScripts / program).string()});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_THAT(ran.out, ::testing::MatchesRegex("complete -F [_a-z]+ " + std::string(program) + "\n")) << program;
  }
}

}  // namespace
}  // namespace lk
