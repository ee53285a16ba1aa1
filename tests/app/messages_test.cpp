// The command-line texts in the user's language: the Polish catalogue is whole and current, and both
// programs answer in Polish under a Polish locale and in English otherwise.
#include "locale/Messages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunProgram.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const fs::path kSource = LK_SOURCE_DIR;

TEST(Fill, PutsTheArgumentsInTheirPlaces) {
  struct Case {
    const char* pattern;
    std::vector<std::string> args;
    const char* filled;
  } cases[] = {
      {"{1}: {2}", {"a", "b"}, "a: b"},
      {"{2} before {1}", {"a", "b"}, "b before a"},
      {"{1}{1}", {"x"}, "xx"},
      {"{3} is missing", {"a"}, "{3} is missing"},  // shown as it is, never read past the arguments
      {"{x} {} {1", {"a"}, "{x} {} {1"},
      {"", {"a"}, ""},
      {"ends with {", {}, "ends with {"},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> views(c.args.begin(), c.args.end());
    std::string out;
    if (views.size() == 0) out = fill(c.pattern, {});
    if (views.size() == 1) out = fill(c.pattern, {views[0]});
    if (views.size() == 2) out = fill(c.pattern, {views[0], views[1]});
    EXPECT_EQ(out, c.filled) << c.pattern;
  }
}

TEST(Catalogue, EveryMessageIsTranslated) {
  test::Ran ran =
      test::runProgram({"msgfmt", "--check", "--statistics", "-o", "/dev/null", (kSource / "po/pl.po").string()},
                       {"LC_ALL=C", "LANGUAGE"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_THAT(ran.err, ::testing::MatchesRegex("[0-9]+ translated messages\\.\n"));
}

// Every text the sources mark is in the catalogue: a new or changed English text without its
// Polish one fails here.
TEST(Catalogue, HoldsEveryTextOfTheSources) {
  char pattern[] = "/tmp/lk-catalogue-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string pot = std::string(pattern) + "/leksotron.pot";
  std::vector<std::string> xgettext = {"xgettext", "--from-code=UTF-8", "-k", "-ktr", "-ktrn:1,2", "-o", pot};
  for (const char* dir : {"src/app", "src/convert", "src/journal", "src/locale", "src/report"})
    for (const auto& f : fs::directory_iterator(kSource / dir))
      if (f.path().extension() == ".cpp") xgettext.push_back(f.path().string());
  xgettext.push_back((kSource / "src/main.cpp").string());
  test::Ran made = test::runProgram(xgettext, {"LC_ALL=C.UTF-8"});
  ASSERT_EQ(made.status, 0) << made.err;
  test::Ran compared = test::runProgram({"msgcmp", (kSource / "po/pl.po").string(), pot}, {"LC_ALL=C"});
  fs::remove_all(pattern);
  EXPECT_EQ(compared.status, 0) << compared.err;
}

bool polishLocaleGenerated() {
  return test::runProgram({"/bin/sh", "-c", "locale -a | grep -qix 'pl_PL\\.utf-\\?8'"}).status == 0;
}

const std::vector<std::string> kNoLocale = {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG", "LANGUAGE"};

// A case's environment: none of the caller's locale, then the case's own variables. A reason to skip
// when the case asks for the Polish locale and this machine has not generated it.
std::string environmentOf(const std::vector<std::string>& vars, std::vector<std::string>& env) {
  env = kNoLocale;
  for (const std::string& e : vars) {
    env.push_back(e);
    if (e.ends_with("=pl_PL.UTF-8") && !polishLocaleGenerated())
      return "the pl_PL.UTF-8 locale is not generated here (tools/install-deps.sh test makes it); the "
             "LANGUAGE cases check the catalogue without it";
  }
  return {};
}

struct Answer {
  const char* name;
  std::vector<std::string> env;  // besides the locale variables, which are all removed first
  std::vector<std::string> argv;
  int status;
  const char* out;  // the start of standard output, or of standard error when `status` is not 0
};

void PrintTo(const Answer& a, std::ostream* os) { *os << a.name; }

class InTheLanguageOfTheLocale : public ::testing::TestWithParam<Answer> {};

TEST_P(InTheLanguageOfTheLocale, Answers) {
  const Answer& a = GetParam();
  std::vector<std::string> env;
  if (const std::string why = environmentOf(a.env, env); !why.empty()) GTEST_SKIP() << why;
  test::Ran ran = test::runProgram(a.argv, env);
  EXPECT_EQ(ran.status, a.status) << ran.err;
  EXPECT_THAT(a.status == 0 ? ran.out : ran.err, StartsWith(a.out));
}

const std::string kTrainer = LK_BINARY_DIR "/leksotron";
const std::string kConvert = LK_BINARY_DIR "/leksotron-convert";

INSTANTIATE_TEST_SUITE_P(
    Table, InTheLanguageOfTheLocale,
    ::testing::Values(
        Answer{
            "HelpInPolish", {"LANG=pl_PL.UTF-8"}, {kTrainer, "--help"}, 0, "Użycie: leksotron [--cicho] [KATALOG]\n"},
        Answer{"HelpInC", {"LANG=C"}, {kTrainer, "--help"}, 0, "Usage: leksotron [--cicho] [FOLDER]\n"},
        Answer{"HelpWithoutALocale", {}, {kTrainer, "-h"}, 0, "Usage: leksotron [--cicho] [FOLDER]\n"},
        Answer{"HelpInEnglish", {"LANG=C.UTF-8", "LANGUAGE=en"}, {kTrainer, "-h"}, 0, "Usage: leksotron"},
        Answer{"HelpByLanguage", {"LANG=C.UTF-8", "LANGUAGE=pl"}, {kTrainer, "-h"}, 0, "Użycie: leksotron"},
        Answer{
            "ByMessagesAlone", {"LANG=C.UTF-8", "LC_MESSAGES=pl_PL.UTF-8"}, {kTrainer, "-h"}, 0, "Użycie: leksotron"},
        Answer{
            "NotByTheCharacterSet", {"LANG=C.UTF-8", "LC_CTYPE=pl_PL.UTF-8"}, {kTrainer, "-h"}, 0, "Usage: leksotron"},
        Answer{"ErrorInPolish",
               {"LANG=pl_PL.UTF-8"},
               {kTrainer, "--x"},
               2,
               "leksotron: nieznana opcja '--x'\nWięcej informacji: 'leksotron --help'.\n"},
        Answer{"ErrorInC",
               {"LANG=C"},
               {kTrainer, "--x"},
               2,
               "leksotron: unknown option '--x'\nTry 'leksotron --help' for more information.\n"},
        Answer{"ReportUsageByLanguage",
               {"LANG=C.UTF-8", "LANGUAGE=pl"},
               {kTrainer, "--wyniki", "--pdf"},
               2,
               "leksotron --wyniki: nieznana opcja '--pdf'\n"
               "użycie: leksotron --wyniki [--csv[=podsumowanie|=wyniki|=wyrazy] | --html] [-o PLIK] [KATALOG]\n"
               "        leksotron --wyniki --xlsx PLIK [KATALOG]\n"},
        Answer{"ReportUsageInC",
               {"LANG=C"},
               {kTrainer, "--wyniki", "--pdf"},
               2,
               "leksotron --wyniki: unknown option '--pdf'\n"
               "usage: leksotron --wyniki [--csv[=podsumowanie|=wyniki|=wyrazy] | --html] [-o FILE] [FOLDER]\n"
               "       leksotron --wyniki --xlsx FILE [FOLDER]\n"},
        Answer{"NoTerminalInPolish",
               {"LANG=pl_PL.UTF-8"},
               {kTrainer, "/"},
               1,
               "leksotron: standardowe wejście i wyjście muszą być terminalem\n"},
        Answer{"NoTerminalInC",
               {"LANG=C"},
               {kTrainer, "/"},
               1,
               "leksotron: standard input and output must be a terminal\n"},
        Answer{"ReportFolderErrorInPolish",
               {"LANG=pl_PL.UTF-8"},
               {kTrainer, "--wyniki", "/nonexistent/klasa"},
               1,
               "leksotron --wyniki: /nonexistent/klasa: nie ma takiego pliku ani folderu\n"},
        Answer{"ReportWithoutAJournalByLanguage",
               {"LANG=C.UTF-8", "LANGUAGE=pl"},
               {kTrainer, "--wyniki", "/"},
               0,
               "W folderze / nie ma jeszcze dziennika wyników (WYNIKI.CSV).\n"},
        Answer{"ReportWithoutAJournalInC",
               {"LANG=C"},
               {kTrainer, "--wyniki", "/"},
               0,
               "There is no results journal (WYNIKI.CSV) in the folder / yet.\n"},
        Answer{"FolderErrorInPolish",
               {"LANG=pl_PL.UTF-8"},
               {kTrainer, "/nonexistent/klasa"},
               1,
               "leksotron: nie można wejść do katalogu /nonexistent/klasa: "},
        Answer{"ConverterHelpInPolish",
               {"LANG=pl_PL.UTF-8"},
               {kConvert, "--help"},
               0,
               "leksotron-convert: przygotowuje zbiory danych programu Leksotron.\n"},
        Answer{"ConverterHelpInC",
               {"LANG=C"},
               {kConvert, "-h"},
               0,
               "leksotron-convert: prepares the data files of the Leksotron spelling trainer.\n"},
        Answer{"ConverterUsageInPolish",
               {"LANG=pl_PL.UTF-8"},
               {kConvert, "list"},
               2,
               "leksotron-convert: list przyjmuje 1 nazwę zbioru, nie 0\nWięcej informacji: 'leksotron-convert "
               "--help'.\n"},
        Answer{"ConverterFaultInPolish",
               {"LANG=pl_PL.UTF-8"},
               {kConvert, "build-rules", "/dev/null", "-"},
               1,
               "leksotron-convert: /dev/null: w zasadach nie ma żadnej strony\n"},
        Answer{"ConverterFaultInC",
               {"LANG=C"},
               {kConvert, "build-rules", "/dev/null", "-"},
               1,
               "leksotron-convert: /dev/null: no page in the rules\n"},
        Answer{"ConverterUsageInC",
               {"LANG=C"},
               {kConvert, "list"},
               2,
               "leksotron-convert: list takes 1 file name, not 0\nTry 'leksotron-convert --help' for more "
               "information.\n"}),
    [](const auto& c) { return std::string(c.param.name); });

// A refusal of the trainer's command line is two lines in the user's language, the fault and where
// the usage is, and nothing else: no help pushing the fault off the screen, nothing on standard output.
struct Refusal {
  const char* name;
  std::vector<std::string> env;
  std::vector<std::string> args;
  std::string err;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class ARefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(ARefusal, IsTheFaultAndWhereTheHelpIs) {
  const Refusal& r = GetParam();
  std::vector<std::string> env;
  if (const std::string why = environmentOf(r.env, env); !why.empty()) GTEST_SKIP() << why;
  std::vector<std::string> argv = {LK_BINARY_DIR "/leksotron"};
  argv.insert(argv.end(), r.args.begin(), r.args.end());
  const test::Ran ran = test::runProgram(argv, env);
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, r.err);
}

const std::string kTryInC = "Try 'leksotron --help' for more information.\n";
const std::string kTryInPolish = "Więcej informacji: 'leksotron --help'.\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ARefusal,
    ::testing::Values(
        Refusal{"UnknownOptionInC", {"LANG=C"}, {"--glosno"}, "leksotron: unknown option '--glosno'\n" + kTryInC},
        Refusal{"UnknownOptionInPolish",
                {"LANG=pl_PL.UTF-8"},
                {"--glosno"},
                "leksotron: nieznana opcja '--glosno'\n" + kTryInPolish},
        Refusal{"UnknownOptionByLanguage",
                {"LANG=C.UTF-8", "LANGUAGE=pl"},
                {"-x"},
                "leksotron: nieznana opcja '-x'\n" + kTryInPolish},
        Refusal{"TwoFoldersInC", {"LANG=C"}, {"a", "b"}, "leksotron: only one folder at a time\n" + kTryInC},
        Refusal{"TwoFoldersInPolish",
                {"LANG=pl_PL.UTF-8"},
                {"a", "b"},
                "leksotron: tylko jeden katalog naraz\n" + kTryInPolish},
        Refusal{"HelpWithMoreInC",
                {"LANG=C"},
                {"--help", "--cicho"},
                "leksotron: '--help' is not used together with other arguments\n" + kTryInC},
        Refusal{"AnEmptyFolderNameByLanguage",
                {"LANG=C.UTF-8", "LANGUAGE=pl"},
                {""},
                "leksotron: pusta nazwa katalogu\n" + kTryInPolish}),
    [](const auto& c) { return std::string(c.param.name); });

// The report's notice of damaged lines takes the Polish form its count asks for: one, two to four
// (but not twelve to fourteen), many.
TEST(InTheLanguageOfTheLocale, TheReportCountsDamagedLinesInThePolishForms) {
  struct Case {
    int damaged;
    const char* notice;
  } cases[] = {
      {1, "leksotron --wyniki: pominięto 1 uszkodzony wiersz\n"},
      {3, "leksotron --wyniki: pominięto 3 uszkodzone wiersze\n"},
      {5, "leksotron --wyniki: pominięto 5 uszkodzonych wierszy\n"},
      {12, "leksotron --wyniki: pominięto 12 uszkodzonych wierszy\n"},
      {22, "leksotron --wyniki: pominięto 22 uszkodzone wiersze\n"},
  };
  char pattern[] = "/tmp/lk-damaged-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  for (const Case& c : cases) {
    {
      std::ofstream journal(fs::path(pattern) / "WYNIKI.CSV", std::ios::binary | std::ios::trunc);
      journal << "2024-05-06T10:00:00+02:00,ala,u/ó,1,10,10,4,0,ukończony,60,góra\r\n";
      for (int i = 0; i < c.damaged; ++i) journal << "2024-05-06T10:0" << i % 10 << ":00+02:00,ala\r\n";
    }
    std::vector<std::string> env = kNoLocale;
    env.insert(env.end(), {"LANG=C.UTF-8", "LANGUAGE=pl"});
    test::Ran ran = test::runProgram({kTrainer, "--wyniki", "--csv", pattern}, env);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, c.notice) << c.damaged;
  }
  fs::remove_all(pattern);
}

// A catalogue planted elsewhere is never read: LANGUAGE with a path in it is ignored (gettext would
// look for the catalogue under it), and so is a locale name with one.
TEST(InTheLanguageOfTheLocale, NoCatalogueIsTakenFromElsewhere) {
  char pattern[] = "/tmp/lk-planted-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path planted = fs::path(pattern) / "x/LC_MESSAGES";
  fs::create_directories(planted);
  {
    std::ofstream po(fs::path(pattern) / "x.po");
    po << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
          "msgid \"Options:\\n\"\nmsgstr \"\\033[2JPLANTED\\n\"\n";
  }
  test::Ran made =
      test::runProgram({"msgfmt", "-o", (planted / "leksotron.mo").string(), (fs::path(pattern) / "x.po").string()});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string up = "../../../../../../../../../..";
  for (const std::string& variable : {"LANGUAGE=" + up + pattern + "/x", "LANGUAGE=pl:" + up + pattern + "/x",
                                      "LC_MESSAGES=" + up + pattern + "/x"}) {
    std::vector<std::string> env = kNoLocale;
    env.insert(env.end(), {"LANG=C.UTF-8", variable});
    for (const std::string& program : {kTrainer, kConvert}) {
      test::Ran ran = test::runProgram({program, "--help"}, env);
      EXPECT_EQ(ran.status, 0) << variable;
      EXPECT_EQ(ran.out.find("PLANTED"), std::string::npos) << program << " with " << variable;
    }
  }
  // The planted catalogue itself works: named where the trainer looks, it would be read.
  test::Ran direct =
      test::runProgram({"/bin/sh", "-c", "TEXTDOMAINDIR=\"$1\" gettext -d leksotron 'Options:\n'", "sh", pattern},
                       {"LC_ALL", "LANG=C.UTF-8", "LANGUAGE=x"});
  fs::remove_all(pattern);
  EXPECT_NE(direct.out.find("PLANTED"), std::string::npos) << direct.out << direct.err;
}

// The version line is the same in every language.
TEST(InEveryLanguage, TheVersionLineStaysAsItIs) {
  for (const char* language : {"LANGUAGE=pl", "LANGUAGE=en"}) {
    std::vector<std::string> env = kNoLocale;
    env.insert(env.end(), {"LANG=C.UTF-8", language});
    test::Ran ran = test::runProgram({kTrainer, "-V"}, env);
    EXPECT_EQ(ran.out, "leksotron " LK_PROJECT_VERSION "\n") << language;
  }
}

// The help of both programs is read in a terminal of 80 columns: a longer line would wrap in the
// middle of a word. Columns are counted as characters (every Polish letter takes one).
TEST(InEveryLanguage, HelpFitsATerminalOfEightyColumns) {
  constexpr std::size_t kWidest = 79;
  for (const char* language : {"LANGUAGE=pl", "LANGUAGE=en"}) {
    std::vector<std::string> env = kNoLocale;
    env.insert(env.end(), {"LANG=C.UTF-8", language});
    for (const std::string& program : {kTrainer, kConvert}) {
      test::Ran ran = test::runProgram({program, "--help"}, env);
      ASSERT_EQ(ran.status, 0) << program << " " << language << ": " << ran.err;
      std::istringstream lines(ran.out);
      int count = 0;
      for (std::string line; std::getline(lines, line); ++count) {
        std::size_t columns = 0;
        for (char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        EXPECT_LE(columns, kWidest) << program << " " << language << ": " << line;
      }
      EXPECT_GT(count, 10) << program << " " << language;
    }
  }
}

}  // namespace
}  // namespace lk
