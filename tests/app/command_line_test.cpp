// The trainer's command line: --help and --version answer and end, anything else is refused with the
// usage on standard error and status 2, and no argument at all leaves the trainer to run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

constexpr const char* kUsageStart = "Użycie: leksotron [OPCJA]\n";

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::optional<int> status;
  std::string outStart;  // what standard output starts with ("" : nothing written)
  std::string errStart;  // what standard error starts with ("" : nothing written)
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLine, AnswersOrRefuses) {
  const Case& c = GetParam();
  std::ostringstream out, err;
  EXPECT_EQ(handleCommandLine(c.args, out, err), c.status);
  if (c.outStart.empty()) {
    EXPECT_EQ(out.str(), "");
  } else {
    EXPECT_THAT(out.str(), StartsWith(c.outStart));
  }
  if (c.errStart.empty()) {
    EXPECT_EQ(err.str(), "");
  } else {
    EXPECT_THAT(err.str(), StartsWith(c.errStart));
    EXPECT_THAT(err.str(), HasSubstr(kUsageStart)) << "a refusal shows the usage too";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    ::testing::Values(Case{"NoArguments", {}, std::nullopt, "", ""}, Case{"Help", {"--help"}, 0, kUsageStart, ""},
                      Case{"Version", {"--version"}, 0, "leksotron " LK_PROJECT_VERSION "\n", ""},
                      Case{"ShortHelp", {"-h"}, 2, "", "leksotron: nieznany argument '-h'\n\n"},
                      Case{"CapitalHelp", {"--HELP"}, 2, "", "leksotron: nieznany argument '--HELP'\n\n"},
                      Case{"AFileName", {"TEST.TXT"}, 2, "", "leksotron: nieznany argument 'TEST.TXT'\n\n"},
                      Case{"AnEmptyArgument", {""}, 2, "", "leksotron: nieznany argument ''\n\n"},
                      Case{"HelpAndMore", {"--help", "x"}, 2, "", "leksotron: nieznany argument 'x'\n\n"},
                      Case{"TwoOptions", {"--help", "--version"}, 2, "", "leksotron: tylko jedna opcja naraz\n\n"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(CommandLineUsage, ListsEveryOptionWithWhatItDoes) {
  std::ostringstream out, err;
  ASSERT_EQ(handleCommandLine({"--help"}, out, err), 0);
  EXPECT_THAT(out.str(), HasSubstr("\n  --help      pokazuje ten opis i kończy pracę\n"));
  EXPECT_THAT(out.str(), HasSubstr("\n  --version   pokazuje numer wersji i kończy pracę\n"));
  EXPECT_THAT(out.str(), HasSubstr("TEST.TXT, RAPORT i ZASADY.TXT"));
  EXPECT_THAT(out.str(), HasSubstr("man leksotron"));
}

TEST(CommandLineUsage, AnAnswerThatCannotBeWrittenIsAFailure) {
  for (const char* option : {"--help", "--version"}) {
    std::ostringstream out, err;
    out.setstate(std::ios::badbit);
    EXPECT_EQ(handleCommandLine({option}, out, err), 1) << option;
  }
}

// The real program answers before it takes the terminal: without one it still answers.
TEST(CommandLineOfTheProgram, AnswersWithoutATerminal) {
  const std::string program = LK_BINARY_DIR "/leksotron";
  test::Ran help = test::runProgram({program, "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, StartsWith(kUsageStart));
  EXPECT_EQ(help.err, "");

  test::Ran version = test::runProgram({program, "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "leksotron " LK_PROJECT_VERSION "\n");

  test::Ran wrong = test::runProgram({program, "--wrong"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_THAT(wrong.err, StartsWith("leksotron: nieznany argument '--wrong'\n\n"));
  EXPECT_THAT(wrong.err, HasSubstr(kUsageStart));

  // No argument: the trainer itself, which needs a terminal.
  test::Ran none = test::runProgram({program});
  EXPECT_EQ(none.status, 1);
  EXPECT_THAT(none.err, HasSubstr("standard input and output must be a terminal"));
}

}  // namespace
}  // namespace lk
