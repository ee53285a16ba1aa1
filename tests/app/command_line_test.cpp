// The trainer's command line: --help and --version (-h, -V) answer and end; a folder and --cicho leave
// the trainer to run, as they say; anything else is refused on standard error with one line naming
// the fault and one pointing to --help, and status 2. The texts are the English ones of the source: these tests run in
// the C locale.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "support/RunProgram.h"

namespace lk {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kUsageStart = "Usage: leksotron [--cicho] [FOLDER]\n";
constexpr const char* kTryHelp = "Try 'leksotron --help' for more information.\n";

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::optional<int> status;
  std::string outStart;  // what standard output starts with ("" : nothing written)
  std::string err;       // all of standard error ("" : nothing written)
  RunChoice run = {};    // when the trainer runs
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLine, AnswersOrRefuses) {
  const Case& c = GetParam();
  std::ostringstream out, err;
  RunChoice run{"unchanged", true};
  EXPECT_EQ(handleCommandLine(c.args, out, err, &run), c.status);
  if (!c.status) {
    EXPECT_EQ(run.folder, c.run.folder);
    EXPECT_EQ(run.silent, c.run.silent);
  }
  if (c.outStart.empty()) {
    EXPECT_EQ(out.str(), "");
  } else {
    EXPECT_THAT(out.str(), StartsWith(c.outStart));
  }
  EXPECT_EQ(err.str(), c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    ::testing::Values(
        Case{"NoArguments", {}, std::nullopt, "", ""}, Case{"Help", {"--help"}, 0, kUsageStart, ""},
        Case{"ShortHelp", {"-h"}, 0, kUsageStart, ""},
        Case{"Version", {"--version"}, 0, "leksotron " LK_PROJECT_VERSION "\n", ""},
        Case{"ShortVersion", {"-V"}, 0, "leksotron " LK_PROJECT_VERSION "\n", ""},
        Case{"AFolder", {"KLASA-3B"}, std::nullopt, "", "", {"KLASA-3B", false}},
        Case{"Silent", {"--cicho"}, std::nullopt, "", "", {"", true}},
        Case{"SilentInAFolder", {"klasa", "--cicho"}, std::nullopt, "", "", {"klasa", true}},
        Case{"AFolderLikeAnOption", {"--cicho", "--", "-x"}, std::nullopt, "", "", {"-x", true}},
        Case{"CapitalHelp", {"--HELP"}, 2, "", "leksotron: unknown option '--HELP'\n" + std::string(kTryHelp)},
        Case{"ShortUnknown", {"-s"}, 2, "", "leksotron: unknown option '-s'\n" + std::string(kTryHelp)},
        Case{"AnEmptyArgument", {""}, 2, "", "leksotron: an empty folder name\n" + std::string(kTryHelp)},
        Case{"TwoFolders", {"a", "b"}, 2, "", "leksotron: only one folder at a time\n" + std::string(kTryHelp)},
        Case{"HelpAndMore",
             {"--help", "x"},
             2,
             "",
             "leksotron: '--help' is not used together with other arguments\n" + std::string(kTryHelp)},
        Case{"TwoOptions",
             {"--version", "-h"},
             2,
             "",
             "leksotron: '--version' is not used together with other arguments\n" + std::string(kTryHelp)},
        Case{"ReportAfterAFolder",
             {"x", "--wyniki"},
             2,
             "",
             "leksotron: '--wyniki' is not used together with other arguments\n" + std::string(kTryHelp)}),
    [](const auto& c) { return std::string(c.param.name); });

// The help as --help writes it.
std::ostringstream helpShown() {
  std::ostringstream out, err;
  EXPECT_EQ(handleCommandLine({"--help"}, out, err), 0);
  EXPECT_EQ(err.str(), "");
  return out;
}

TEST(CommandLineUsage, ListsEveryOptionWithWhatItDoes) {
  const std::ostringstream out = helpShown();
  EXPECT_THAT(out.str(), HasSubstr("\n  --cicho     no sound at all\n"));
  EXPECT_THAT(out.str(), HasSubstr("\n  -h, --help  show this help and exit\n"));
  EXPECT_THAT(out.str(), HasSubstr("\n  -V, --version\n              show the version number and exit\n"));
  EXPECT_THAT(out.str(), HasSubstr("TEST.TXT, RAPORT and ZASADY.TXT"));
  EXPECT_THAT(out.str(), HasSubstr("man leksotron"));
}

// The report's forms as the report takes them: -o for the text too, and the summary's table by its
// name as well.
TEST(CommandLineUsage, ShowsTheReportsFormsAsTheReportTakesThem) {
  const std::ostringstream out = helpShown();
  EXPECT_THAT(out.str(), HasSubstr("\n       leksotron --wyniki [--csv[=TABLE] | --html] [-o FILE] [FOLDER]\n"));
  EXPECT_THAT(out.str(), HasSubstr("\n       leksotron --wyniki --xlsx FILE [FOLDER]\n"));
  EXPECT_THAT(out.str(), HasSubstr("--csv=podsumowanie"));
  EXPECT_THAT(out.str(), HasSubstr("\n    -o FILE   writes the report, its CSV or its page to FILE\n"));
}

// What the help says of -o and --csv=podsumowanie is what the program does.
TEST(CommandLineOfTheProgram, WritesTheTextReportToTheFileOfDashOAndTakesTheSummaryByName) {
  char pattern[] = "/tmp/lk-report-forms-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  std::ofstream(dir / "WYNIKI.CSV", std::ios::binary)
      << "czas,użytkownik,rodzaj,test,luki,uzupełnione,błędne litery,podpowiedzi,wynik,sekundy,wyrazy z błędami\r\n"
         "2024-05-06T10:00:00+02:00,ala,u/ó,1,10,10,4,0,ukończony,60,góra\r\n";
  const std::string program = LK_BINARY_DIR "/leksotron";
  const std::vector<std::string> c = {"LANG=C", "LC_ALL", "LC_MESSAGES", "LANGUAGE"};

  const test::Ran text = test::runProgram({program, "--wyniki", pattern}, c);
  const test::Ran toFile = test::runProgram({program, "--wyniki", "-o", (dir / "raport.txt").string(), pattern}, c);
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  std::ifstream in(dir / "raport.txt", std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(in), {}};
  EXPECT_THAT(written, HasSubstr("ala")) << "the text report, in the file";
  EXPECT_EQ(written, text.out);

  const test::Ran csv = test::runProgram({program, "--wyniki", "--csv", pattern}, c);
  const test::Ran named = test::runProgram({program, "--wyniki", "--csv=podsumowanie", pattern}, c);
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_NE(csv.out, "");
  EXPECT_EQ(named.out, csv.out);
  std::filesystem::remove_all(dir);
}

TEST(CommandLineUsage, AnAnswerThatCannotBeWrittenIsAFailure) {
  for (const char* option : {"--help", "--version", "-h", "-V"}) {
    std::ostringstream out, err;
    out.setstate(std::ios::badbit);
    EXPECT_EQ(handleCommandLine({option}, out, err), 1) << option;
  }
}

// The real program answers before it takes the terminal: without one it still answers.
TEST(CommandLineOfTheProgram, AnswersWithoutATerminal) {
  const std::string program = LK_BINARY_DIR "/leksotron";
  test::Ran help = test::runProgram({program, "--help"}, {"LANG=C", "LC_ALL", "LC_MESSAGES", "LANGUAGE"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, StartsWith(kUsageStart));
  EXPECT_EQ(help.err, "");

  test::Ran version = test::runProgram({program, "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "leksotron " LK_PROJECT_VERSION "\n");

  test::Ran wrong = test::runProgram({program, "--wrong"}, {"LANG=C", "LC_ALL", "LC_MESSAGES", "LANGUAGE"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err, std::string("leksotron: unknown option '--wrong'\n") + kTryHelp);

  // No argument: the trainer itself, which needs a terminal (run in a folder with its data, so that
  // the data folder is not looked at).
  char pattern[] = "/tmp/lk-command-line-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  { std::ofstream(std::string(pattern) + "/RAPORT") << "1"; }
  test::Ran none = test::runProgram({program}, {"LANG=C", "LC_ALL", "LC_MESSAGES", "LANGUAGE"}, pattern);
  std::filesystem::remove_all(pattern);
  EXPECT_EQ(none.status, 1);
  EXPECT_THAT(none.err, HasSubstr("standard input and output must be a terminal"));
}

}  // namespace
}  // namespace lk
