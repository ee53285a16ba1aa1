// The shipped data files: made from their sources, readable by the trainer, fitting its screens, and
// worth drilling with.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "collection/Kinds.h"
#include "convert/Outputs.h"
#include "convert/RulesText.h"
#include "convert/TestCollection.h"
#include "platform/Text.h"

namespace lk::convert {
namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(LK_SOURCE_DIR) + "/data/";

std::string shipped(const std::string& name) { return readWholeFile(kData + name); }

// The lines of a PC text file; every one must end with CR LF.
std::vector<std::string> crLfLines(const std::string& bytes, const std::string& name) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << name << ": the last line has no CR LF";
      break;
    }
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

struct ShippedTest {
  long number;
  std::vector<std::string> lines;  // Mazovia
};

// TEST.TXT read record by record, the way the trainer finds a test: start marker, lines, end marker.
std::vector<ShippedTest> shippedTests() {
  std::vector<ShippedTest> tests;
  bool open = false;
  for (const std::string& line : crLfLines(shipped("TEST.TXT"), "TEST.TXT")) {
    std::size_t comma = line.find(',');
    EXPECT_NE(comma, std::string::npos) << line;
    if (comma == std::string::npos) continue;
    long number = std::stol(line.substr(0, comma));
    EXPECT_EQ(line.substr(0, comma), std::to_string(number)) << "no blanks or leading zeros: " << line;
    std::string quoted = line.substr(comma + 1);
    EXPECT_TRUE(quoted.size() >= 3 && quoted.front() == '"' && quoted.back() == '"') << line;
    std::string text = quoted.substr(1, quoted.size() - 2);
    if (!open) {
      EXPECT_EQ(text, "@") << "a test starts with its start marker";
      tests.push_back({number, {}});
      open = true;
      continue;
    }
    EXPECT_EQ(number, tests.back().number) << line;
    if (text == "*")
      open = false;
    else
      tests.back().lines.push_back(text);
  }
  EXPECT_FALSE(open) << "the last test has no end marker";
  return tests;
}

std::size_t countOf(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ShippedData, RegeneratingFromTheSourcesGivesTheCommittedBytes) {
  std::string pattern = (fs::temp_directory_path() / "lk-data-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  fs::path dir = pattern;
  CollectionFiles files = buildCollection(shipped("src/tests.txt"), "tests.txt");
  EXPECT_THAT(files.warnings, ::testing::IsEmpty());
  std::ostringstream ignored;
  writeOutputs({{(dir / "TEST.TXT").string(), files.tests},
                {(dir / "RAPORT").string(), files.count},
                {(dir / "ZASADY.TXT").string(), buildRules(shipped("src/zasady.txt"), "zasady.txt")}},
               ignored);
  for (const char* name : {"TEST.TXT", "RAPORT", "ZASADY.TXT"})
    EXPECT_TRUE(readWholeFile((dir / name).string()) == shipped(name))
        << "data/" << name << " is not what its source gives: regenerate it (see data/README.md)";
  fs::remove_all(dir);
}

TEST(ShippedData, RaportHoldsTheNumberOfTests) {
  std::vector<ShippedTest> tests = shippedTests();
  EXPECT_EQ(shipped("RAPORT"), std::to_string(tests.size()) + "\r\n");
  EXPECT_EQ(countOf(shipped("TEST.TXT"), ",\"*\"\r\n"), tests.size());
  for (std::size_t i = 0; i < tests.size(); ++i) EXPECT_EQ(tests[i].number, static_cast<long>(i + 1));
}

TEST(ShippedData, EveryTestFitsTheScreenInEveryKindAndHidesSomething) {
  std::vector<ShippedTest> tests = shippedTests();
  ASSERT_GE(tests.size(), 30u);
  for (const ShippedTest& t : tests) {
    SCOPED_TRACE("test " + std::to_string(t.number));
    ASSERT_GE(t.lines.size(), 1u);
    EXPECT_LE(t.lines.size(), 18u);
    std::size_t allGaps = 0;
    for (std::size_t i = 0; i < t.lines.size(); ++i) {
      const std::string& line = t.lines[i];
      if (i + 1 < t.lines.size()) {
        EXPECT_EQ(line.size(), 68u) << "a row the editor ended with ENTER";
      }
      EXPECT_GE(line.size(), 1u);
      EXPECT_LE(line.size(), 68u);
      EXPECT_EQ(line.substr(0, 3).find('*'), std::string::npos) << "would read as an end marker";
      for (std::uint8_t c : codesOf(line)) EXPECT_TRUE(c == 32 || c == 33 || (c >= 35 && c <= 167)) << int(c);
    }
    for (char kind : kind::kAll) {
      std::size_t gaps = 0;
      for (const std::string& line : t.lines) {
        LineLayout l = layOutLine(line, kind);
        EXPECT_LE(l.cells, 72u) << kindName(kind) << ": " << toUtf8(line);
        gaps += l.gaps;
      }
      EXPECT_LE(gaps, 200u) << kindName(kind);
      allGaps += gaps;
    }
    EXPECT_GT(allGaps, 0u);
  }
}

// A teacher chooses a test by its title and the spelling pair it was written for, which the source
// gives right above each test's first row; a test of a pair makes the pupil choose at least ten times
// in that pair (the trainer's own gap rule: a «ch», «rz» or «sz» is one choice), and each pair has twenty
// tests at least. A test for all three pairs gives ten choices in each.
TEST(ShippedData, TwentyTestsOfEachKindEachWithTenChoicesOfIt) {
  std::map<std::string, int> ofKind;
  std::string everything;
  for (const TestText& t : parseTestSource(shipped("src/tests.txt"), "tests.txt")) {
    SCOPED_TRACE("test " + std::to_string(t.number) + " " + t.title);
    EXPECT_FALSE(t.title.empty()) << "no \"# Title [kind]\" line right above the test's first row";
    ASSERT_FALSE(t.kind.empty());
    ++ofKind[t.kind];
    for (const StoredLine& line : t.lines) everything += line.text + "\n";
    for (char k : kind::kAll) {
      if (t.kind != "wszystkie" && t.kind != kindName(k)) continue;
      std::size_t choices = 0;
      for (const StoredLine& line : t.lines) choices += layOutLine(line.text, k).decisions;
      EXPECT_GE(choices, 10u) << kindName(k);
    }
  }
  EXPECT_GE(ofKind["u/ó"], 20);
  EXPECT_GE(ofKind["ch/h"], 20);
  EXPECT_GE(ofKind["rz/ż"], 20);
  // Capitals at sentence starts, so that the capital gaps are drilled too.
  for (std::string capital : {std::string("\xA3"), std::string("Ch"), std::string("Rz"), std::string("\xA1"),
                              std::string("U"), std::string("H")})
    EXPECT_GT(countOf(everything, capital), 0u) << toUtf8(capital);
}

struct RulesPage {
  std::size_t firstLine;
  std::vector<std::string> lines;
};

std::vector<RulesPage> rulesPages(std::size_t& lineCount, bool& endsWithSeparator) {
  std::vector<std::string> lines = crLfLines(shipped("ZASADY.TXT"), "ZASADY.TXT");
  std::vector<RulesPage> pages;
  RulesPage page{1, {}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!page.lines.empty() && lines[i].starts_with('*')) {
      pages.push_back(page);
      page = {i + 2, {}};
      continue;
    }
    page.lines.push_back(lines[i]);
  }
  lineCount = lines.size();
  endsWithSeparator = page.lines.empty() && !lines.empty();
  return pages;
}

TEST(ShippedData, EveryRulesPageFitsTheViewer) {
  std::size_t lineCount = 0;
  bool endsWithSeparator = false;
  std::vector<RulesPage> pages = rulesPages(lineCount, endsWithSeparator);
  EXPECT_TRUE(endsWithSeparator) << "the last line must be the last page's separator";
  EXPECT_EQ(shipped("ZASADY.TXT").find('\x1A'), std::string::npos);
  ASSERT_GE(pages.size(), 10u);
  for (const RulesPage& p : pages) {
    SCOPED_TRACE("page from line " + std::to_string(p.firstLine));
    EXPECT_LE(p.lines.size(), 21u);
    EXPECT_FALSE(p.lines.front().starts_with('*')) << "two separators in a row show a *";
    std::size_t blue = 0, red = 0;
    for (const std::string& line : p.lines) {
      std::size_t markers = countOf(line, "\"") + countOf(line, "@");
      EXPECT_LE(line.size() - markers, 78u) << toUtf8(line);
      blue += countOf(line, "\"");
      red += countOf(line, "@");
      for (std::uint8_t c : codesOf(line)) EXPECT_GE(c, 32) << "control byte";
    }
    EXPECT_EQ(blue % 2, 0u) << "blue emphasis left on at the page end";
    EXPECT_EQ(red % 2, 0u) << "red emphasis left on at the page end";
  }
}

TEST(ShippedData, TheRulesCoverWhatTheirHelpPagePromises) {
  std::string rules = toUtf8(shipped("ZASADY.TXT"));
  for (std::string_view topic :
       {"Z Ó", "Z U", "Z RZ", "Z Ż", "Z CH", "Z H", "ŁĄCZNA I ROZDZIELNA", "SKRÓTY", "Kropka", "Przecinek", "Średnik",
        "Dwukropek", "Pauza", "Wielokropek", "Nawias", "Cudzysłów", "Pytajnik", "Wykrzyknik", "Łącznik"})
    EXPECT_NE(rules.find(topic), std::string::npos) << topic;
}

// Words the Polish dictionary does not know although they are right: a bird, a verb it lacks, and
// forms that the spelling norm in force since 2026 writes as one word or lets be written with a small
// letter, which the dictionary predates.
const std::set<std::string> kKnownGood = {"kszyk",          "niedoceniać",  "niemilszy", "nienajmilszy", "nielepiej",
                                          "nibyprzyjaciel", "quasinaukowy", "zosina",    "eko"};

// Hunspell splits words at every letter its locale does not know, so under LANG=C each Polish letter
// would cut a word in two. It gets a UTF-8 locale that this machine has, Polish if it can.
std::string utf8Locale() {
  for (const char* name : {"pl_PL.UTF-8", "C.UTF-8", "en_US.UTF-8"}) {
    if (locale_t loc = ::newlocale(LC_ALL_MASK, name, locale_t{})) {
      ::freelocale(loc);
      return name;
    }
  }
  return "";
}

// Spelling, when the Polish dictionary is installed. Endings and prefixes the rules cite ("-ówka",
// "hiper-") and one- or two-letter fragments are left out; every other word must be known.
TEST(ShippedData, HunspellKnowsEveryWord) {
  if (std::system("command -v hunspell >/dev/null 2>&1") != 0 || !fs::exists("/usr/share/hunspell/pl_PL.dic"))
    GTEST_SKIP() << "hunspell with the Polish dictionary (Debian hunspell-pl) is not installed";
  const std::string locale = utf8Locale();
  if (locale.empty()) GTEST_SKIP() << "no UTF-8 locale (pl_PL.UTF-8, C.UTF-8 or en_US.UTF-8) to run hunspell in";
  std::string words;
  for (const ShippedTest& t : shippedTests())
    for (const std::string& line : t.lines) words += toUtf8(line) + "\n";
  std::string rules = toUtf8(shipped("ZASADY.TXT"));
  std::istringstream in(rules);
  for (std::string line; std::getline(in, line);) {
    std::erase_if(line, [](char c) { return c == '"' || c == '@'; });
    std::istringstream tokens(line);
    for (std::string token; tokens >> token;) {
      while (!token.empty() && std::string_view(",.:;").find(token.back()) != std::string_view::npos) token.pop_back();
      if (!token.starts_with('-') && !token.ends_with('-')) words += token + " ";
    }
    words += "\n";
  }
  std::string input = (fs::temp_directory_path() / ("lk-words-" + std::to_string(::getpid()))).string();
  std::FILE* f = std::fopen(input.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fwrite(words.data(), 1, words.size(), f);
  std::fclose(f);
  std::FILE* p = ::popen(
      ("LC_ALL=" + locale + " LANG=" + locale + " hunspell -i UTF-8 -d pl_PL -l < '" + input + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::vector<std::string> unknown;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) {
    std::string word(buf);
    if (!word.empty() && word.back() == '\n') word.pop_back();
    std::size_t letters = 0;
    for (std::uint8_t c : codesOf(word)) letters += (c & 0xC0) != 0x80 ? 1 : 0;
    if (letters > 2 && !kKnownGood.contains(word)) unknown.push_back(word);
  }
  ::pclose(p);
  std::remove(input.c_str());
  EXPECT_THAT(unknown, ::testing::IsEmpty());
}

}  // namespace
}  // namespace lk::convert
