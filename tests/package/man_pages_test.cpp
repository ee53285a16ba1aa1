// The manual pages as written: they render without a warning, carry the version of the programs, and
// document every command and option that the programs' own --help lists.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunProgram.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const fs::path kPages = fs::path(LK_SOURCE_DIR) / "docs/man";

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// How a word is written in the page's source: every minus escaped.
std::string inRoff(const std::string& word) {
  std::string out;
  for (char c : word) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

// The word after `lead` in every line of `text` that starts with it.
std::vector<std::string> listed(const std::string& text, const std::string& lead) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(lead)) words.push_back(line.substr(lead.size(), line.find(' ', lead.size()) - lead.size()));
  return words;
}

// In a UTF-8 terminal, and in the POSIX locale, where man formats for plain ASCII and a Polish letter
// the formatter has no glyph for would be a warning.
TEST(ManualPages, ShowWithoutWarnings) {
  if (test::runProgram({"/bin/sh", "-c", "command -v man"}).status != 0)
    GTEST_SKIP() << "man (Debian man-db) is not installed";
  struct Rendering {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> env;
  } renderings[] = {
      {"UTF-8", {"-E", "UTF-8"}, {"LC_ALL=C.UTF-8", "MANWIDTH=80"}},
      {"POSIX locale", {}, {"LC_ALL=C", "LANG=C", "LANGUAGE", "MANWIDTH=80"}},
  };
  for (const Rendering& r : renderings)
    for (const char* page : {"leksotron.1", "leksotron-convert.1", "pl/leksotron.1", "pl/leksotron-convert.1"}) {
      std::vector<std::string> argv = {"man", "--warnings"};
      argv.insert(argv.end(), r.options.begin(), r.options.end());
      argv.insert(argv.end(), {"-l", (kPages / page).string()});
      test::Ran shown = test::runProgram(argv, r.env);
      EXPECT_EQ(shown.status, 0) << page << " in " << r.name;
      EXPECT_EQ(shown.err, "") << page << " in " << r.name;
      EXPECT_THAT(shown.out, HasSubstr("leksotron")) << page << " in " << r.name;
    }
}

// The English pages are what man shows in the POSIX locale, whose ASCII output has no glyph for a
// Polish letter: each one the pages use falls back to its base letter instead of a troff warning.
TEST(ManualPages, EnglishPagesShowWithoutWarningsInThePosixLocale) {
  if (test::runProgram({"/bin/sh", "-c", "command -v man"}).status != 0)
    GTEST_SKIP() << "man (Debian man-db) is not installed";
  for (const char* page : {"leksotron.1", "leksotron-convert.1"}) {
    test::Ran shown =
        test::runProgram({"man", "--warnings", "-l", (kPages / page).string()}, {"LC_ALL=C", "MANWIDTH=80"});
    EXPECT_EQ(shown.status, 0) << page;
    EXPECT_EQ(shown.err, "") << page;
    EXPECT_THAT(shown.out, HasSubstr("leksotron")) << page;
  }
}

TEST(ManualPages, CarryTheVersionOfThePrograms) {
  for (const char* page : {"leksotron.1", "leksotron-convert.1", "pl/leksotron.1", "pl/leksotron-convert.1"})
    EXPECT_THAT(readAll(kPages / page), HasSubstr("\"leksotron " LK_PROJECT_VERSION "\"")) << page;
}

// Both languages: the sections a manual page is expected to have.
TEST(ManualPages, HaveTheUsualSections) {
  struct Case {
    const char* page;
    std::vector<const char*> sections;
  } cases[] = {
      {"leksotron.1", {".SH EXAMPLES", ".SH FILES", ".SH BUGS", ".SH AUTHORS", ".SH OPTIONS"}},
      {"leksotron-convert.1", {".SH EXAMPLES", ".SH FILES", ".SH BUGS", ".SH AUTHORS"}},
      {"pl/leksotron.1", {".SH PRZYKŁADY", ".SH PLIKI", ".SH BŁĘDY", ".SH AUTORZY", ".SH OPCJE"}},
      {"pl/leksotron-convert.1", {".SH PRZYKŁADY", ".SH PLIKI", ".SH BŁĘDY", ".SH AUTORZY"}},
  };
  for (const Case& c : cases) {
    const std::string text = readAll(kPages / c.page);
    ASSERT_FALSE(text.empty()) << c.page;
    for (const char* section : c.sections) EXPECT_THAT(text, HasSubstr(std::string("\n") + section + "\n")) << c.page;
  }
}

TEST(ManualPages, DocumentEveryCommandOfTheConverter) {
  test::Ran help = test::runProgram({LK_CONVERT_PROGRAM, "--help"});
  ASSERT_EQ(help.status, 0);
  const std::vector<std::string> commands = listed(help.out, "  leksotron-convert ");
  ASSERT_GE(commands.size(), 6u) << help.out;
  const std::string page = readAll(kPages / "leksotron-convert.1");
  for (const std::string& c : commands) {
    EXPECT_THAT(page, HasSubstr(".B leksotron\\-convert " + inRoff(c))) << c << " in SYNOPSIS";
    EXPECT_THAT(page, HasSubstr("\n.B " + inRoff(c))) << c << " in COMMANDS";
  }
}

TEST(ManualPages, DocumentEveryOptionOfTheTrainer) {
  test::Ran help = test::runProgram({LK_BINARY_DIR "/leksotron", "--help"}, {"LANG=C", "LC_ALL", "LANGUAGE"});
  ASSERT_EQ(help.status, 0);
  std::vector<std::string> options = listed(help.out, "  --");
  for (std::string& o : options) o = "--" + o;
  ASSERT_GE(options.size(), 2u) << help.out;
  for (const char* name : {"leksotron.1", "pl/leksotron.1"}) {
    const std::string page = readAll(kPages / name);
    for (const std::string& o : options)
      EXPECT_THAT(page, HasSubstr("\n.B " + inRoff(o) + "\n")) << o << " in " << name;
    for (const char* topic :
         {"TEST.TXT", "RAPORT", "ZASADY.TXT", "SDL_AUDIODRIVER=dummy", "escape\\-time", "F1", "NO_COLOR"})
      EXPECT_THAT(page, HasSubstr(topic)) << name;
  }
}

// The report's forms that the help lists (the options after --wyniki and every table of --csv).
std::vector<std::string> reportForms(const std::string& help) {
  std::vector<std::string> forms = listed(help, "    -");
  for (std::string& f : forms) f = "-" + f;
  for (std::size_t at = help.find("--csv="); at != std::string::npos; at = help.find("--csv=", at + 1)) {
    const std::size_t end = help.find_first_not_of("abcdefghijklmnopqrstuvwxyz", at + 6);
    forms.push_back(help.substr(at, end - at));
  }
  return forms;
}

TEST(ManualPages, DocumentEveryFormOfTheReport) {
  test::Ran help = test::runProgram({LK_BINARY_DIR "/leksotron", "--help"}, {"LANG=C", "LC_ALL", "LANGUAGE"});
  ASSERT_EQ(help.status, 0);
  const std::vector<std::string> forms = reportForms(help.out);
  for (const char* known : {"--csv", "--csv=podsumowanie", "--csv=wyniki", "--csv=wyrazy", "--html", "-o", "--xlsx"})
    EXPECT_THAT(forms, ::testing::Contains(known)) << help.out;
  for (const char* name : {"leksotron.1", "pl/leksotron.1"}) {
    const std::string page = readAll(kPages / name);
    for (const std::string& f : forms) {
      const std::string r = inRoff(f);
      const bool shown = page.find("\n.B " + r + "\n") != std::string::npos ||
                         page.find("\n.BI " + r + " ") != std::string::npos ||
                         page.find("\n.BR " + r + " ") != std::string::npos;
      EXPECT_TRUE(shown) << f << " in " << name;
    }
    // The synopsis has the summary's table by its name too, and -o apart from --html.
    EXPECT_THAT(page, HasSubstr(".RB [ \\-\\-csv [ =podsumowanie | =wyniki | =wyrazy ]\n")) << name;
  }
}

}  // namespace
}  // namespace lk
