#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "convert/Failure.h"
#include "convert/TestCollection.h"

namespace lk::convert {
namespace {

std::string refusal(std::string_view source) {
  try {
    buildCollection(source, "t.txt");
  } catch (const Failure& f) {
    return f.what();
  }
  return "(accepted)";
}

std::string blanks(std::size_t n) { return std::string(n, ' '); }

TEST(Collection, RecordsHaveTheTrainersByteForm) {
  CollectionFiles files = buildCollection("# a comment\nA, B\n\n\n\nż\n", "t.txt");
  EXPECT_EQ(files.tests,
            "1,\"@\"\r\n1,\"A, B\"\r\n1,\"*\"\r\n"
            "2,\"@\"\r\n2,\"\xA7\"\r\n2,\"*\"\r\n");
  EXPECT_EQ(files.count, "2\r\n");
  EXPECT_EQ(countFileBytes(0), "0\r\n");
  EXPECT_EQ(countFileBytes(10), "10\r\n");
}

TEST(Collection, RowsButTheLastAreFilledToSixtyEightLikeTheEditorDoes) {
  std::string full(68, 'x');
  std::vector<TestText> tests = parseTestSource("abcdefghij\n" + full + "\n  \nend \n", "t.txt");
  ASSERT_EQ(tests.size(), 1u);
  ASSERT_EQ(tests[0].lines.size(), 4u);
  EXPECT_EQ(tests[0].lines[0].text, "abcdefghij" + blanks(58));
  EXPECT_EQ(tests[0].lines[1].text, full);        // a full row gets nothing added
  EXPECT_EQ(tests[0].lines[2].text, blanks(68));  // an empty row inside a test
  EXPECT_EQ(tests[0].lines[3].text, "end ");      // the last row as typed
  EXPECT_EQ(tests[0].lines[3].sourceLine, 4u);
}

TEST(Collection, CrLfSourceGivesTheSameFiles) {
  std::string lf = "Żaba\nrzeka\n\nChleb\n";
  std::string crlf = "Żaba\r\nrzeka\r\n\r\nChleb\r\n";
  EXPECT_EQ(buildCollection(lf, "t").tests, buildCollection(crlf, "t").tests);
}

TEST(Collection, AFullRowOfATwoDigitTestIsARecordOf75Bytes) {
  std::string source;
  for (int i = 1; i <= 10; ++i) source += "chleb\n" + std::string(68, 'a') + "\n\n";
  Text file = buildCollection(source, "t").tests;
  std::size_t at = file.find("10,\"a");
  ASSERT_NE(at, Text::npos);
  EXPECT_EQ(file.find("\r\n", at) + 2 - at, 75u);
}

TEST(Collection, RowsTheRecordsCannotHoldAreRefused) {
  std::string row19;
  for (int i = 0; i < 19; ++i) row19 += "wiersz\n";
  struct Case {
    std::string source;
    std::string message;
  } cases[] = {
      {"ok\nsay \"hi\"\n", "t.txt:2:5: a double quote cannot be stored"},
      // « and » are stored, for quoted speech; the codes around them are not.
      {"ok\n\xC2\xAB"
       "cytat\xC2\xBB\n",
       "(accepted)"},
      {"ok\n\xC2\xBF"
       "cytat\n",
       "t.txt:2:1: character \xC2\xAB\xC2\xBF\xC2\xBB (U+00BF) cannot be stored"},
      {"ok\n\xE2\x96\x91\n", "t.txt:2:1: character \xC2\xAB\xE2\x96\x91\xC2\xBB (U+2591) cannot be stored"},
      {"ok\nna \xC2\xA1", "t.txt:2:4: character \xC2\xAB\xC2\xA1\xC2\xBB (U+00A1) cannot be stored"},
      {"cena 5 €\n", "t.txt:1:8: character \xC2\xAB\xE2\x82\xAC\xC2\xBB (U+20AC) has no Mazovia code"},
      {std::string(69, 'a') + "\n", "t.txt:1:69: line of 69 characters; a stored line holds at most 68"},
      // The trainer ends a test only at a record of a lone star, so stars anywhere in a row are stored.
      {"ok\n*\n", "(accepted)"},
      {"ok\nab*cd\n", "(accepted)"},
      {"***\nok\n", "(accepted)"},
      {"abc*\n", "(accepted)"},
      {row19, "t.txt:19: test 1 (from line 1) has more than 18 lines"},
      {"ok\n\n   \nnext\n", "t.txt:3: line of blanks only at the start of a test"},
      {"ok\n   \n\nnext\n", "t.txt:2: line of blanks only at the end of a test"},
      {"ok\n\ttab\n", "t.txt:2:1: control character U+0009 (TAB)"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.source).substr(0, c.message.size()), c.message) << c.source;
}

// What a teacher may have meant otherwise is said, with its line, and the collection is built all the
// same: a title that names no kind, a test with too few choices of the kind its title names.
TEST(Collection, TitlesWithoutAKindAndTestsWithFewChoicesGiveWarnings) {
  const std::string tenU = "u u u u u u u u u u";         // ten choices of u/ó
  const std::string nineCh = "ch ch ch ch ch ch ch h h";  // nine of ch/h
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> warnings;
  } cases[] = {
      {"a title alone", "# Chleb\n" + tenU + "\n", {"t.txt:1: warning: the title \"Chleb\" names no kind"}},
      {"a title alone further down",
       "# note\n\n" + tenU + "\n\n# Morze i rzeka\n" + tenU + "\n",
       {"t.txt:5: warning: the title \"Morze i rzeka\" names no kind"}},
      {"a comment apart names nothing", "# note\n\n" + tenU + "\n", {}},
      {"ten choices are enough", "# Dziesięć [u/ó]\n" + tenU + "\n", {}},
      {"nine are not",
       "# Dziewięć [ch/h]\n" + nineCh + "\n",
       {"t.txt:2: warning: test 1 gives 9 choices of ch/h (a test of its kind should give at least 10)"}},
      {"one choice",
       "# a [u/ó]\nrzeka\n\n# Rzeka [rz/ż]\nrzeka\n",
       {"t.txt:2: warning: test 1 gives 0 choices of u/ó", "t.txt:5: warning: test 2 gives 1 choice of rz/ż"}},
      {"choices of another kind do not count",
       "# Inna [rz/ż]\n" + tenU + " rz\n",
       {"t.txt:2: warning: test 1 gives 1 choice of rz/ż"}},
      {"a test for all three, each kind counted",
       "# Wszystkie [wszystkie]\n" + tenU + " " + nineCh + "\n",
       {"t.txt:2: warning: test 1 gives 9 choices of ch/h", "t.txt:2: warning: test 1 gives 0 choices of rz/ż"}},
      {"the choices of all its rows", "# Dwa wiersze [u/ó]\nu u u u u\nu u u u ó\n", {}},
  };
  for (const Case& c : cases) {
    const CollectionFiles files = buildCollection(c.source, "t.txt");
    ASSERT_EQ(files.warnings.size(), c.warnings.size()) << c.what;
    for (std::size_t i = 0; i < c.warnings.size(); ++i)
      EXPECT_EQ(files.warnings[i].substr(0, c.warnings[i].size()), c.warnings[i]) << c.what;
  }
}

// In a test the hard blank that word processors put after one-letter words is a blank, and said.
TEST(Collection, AHardBlankInATestIsABlank) {
  const CollectionFiles files = buildCollection("w\xC2\xA0g\xC3\xB3rach i\xC2\xA0w\xC2\xA0lesie\n", "t.txt");
  EXPECT_EQ(files.tests, "1,\"@\"\r\n1,\"w g\xA2rach i w lesie\"\r\n1,\"*\"\r\n");
  EXPECT_EQ(files.mapped,
            "3 typographic characters taken as the nearest of the code page: 3 \xC3\x97 \xC2\xA0 as a blank");
}

TEST(Collection, MoreThan999TestsAreRefused) {
  std::string source;
  for (int i = 0; i < 999; ++i) source += "chleb\n\n";
  EXPECT_EQ(refusal(source), "(accepted)");
  EXPECT_EQ(refusal(source + "chleb\n"), "t.txt:1999: more than 999 tests");
}

TEST(Collection, RowsTooWideForAKindOrWithoutGapsGiveWarnings) {
  std::string fiveH = "hala hala hala hala hala";
  fiveH.resize(68, 'a');
  CollectionFiles files = buildCollection("Chleb i herbata\n" + fiveH + "\n\nKot pije mleko.\n", "t.txt");
  ASSERT_EQ(files.warnings.size(), 2u);
  EXPECT_EQ(files.warnings[0],
            "t.txt:2: warning: 73 cells in the ch/h test (72 fit on a row); "
            "the trainer refuses this test for that kind");
  EXPECT_EQ(files.warnings[1], "t.txt:4: warning: no letter of u/ó, ch/h or rz/ż to hide in this test");
  EXPECT_TRUE(buildCollection("Chleb i herbata\n", "t").warnings.empty());
}

// A TEST.TXT of these bytes in a folder of its own, read back as the converter reads it.
class TestFile {
 public:
  explicit TestFile(std::string_view bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "lk-list-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    dir_ = pattern;
    std::ofstream(dir_ / "TEST.TXT", std::ios::binary) << bytes;
  }
  ~TestFile() { std::filesystem::remove_all(dir_); }
  std::string path() const { return (dir_ / "TEST.TXT").string(); }
  Collection read() const { return readTestFile(path()); }

 private:
  std::filesystem::path dir_;
};

TEST(Collection, ATestFileReadsBackAndListsAsItsSourceWithItsChoices) {
  std::string source = "Żółw je chleb.\n \nA, B i C\n\nrzeka\n";
  CollectionFiles files = buildCollection(source, "t");
  TestFile file(files.tests);
  Collection back = file.read();
  EXPECT_TRUE(back.warnings.empty());
  ASSERT_EQ(back.tests.size(), 2u);
  EXPECT_EQ(back.tests[1].number, 2);
  EXPECT_EQ(back.tests[1].lines[0].text, "rzeka");
  std::string listed = listCollection(back, "TEST.TXT");
  EXPECT_EQ(listed,
            "# TEST.TXT: 2 tests\n"
            "\n# Test 1: choices u/ó 1, ch/h 1, rz/ż 1\n# Test 1 [u/ó]\nŻółw je chleb.\n \nA, B i C\n"
            "\n# Test 2: choices u/ó 0, ch/h 0, rz/ż 1\n# Test 2 [rz/ż]\nrzeka\n");
  EXPECT_EQ(buildCollection(listed, "l").tests, files.tests);
}

TEST(Collection, ASourceListsWithTheTitlesAndKindsOfItsTitleLines) {
  const std::string source = "# the header\n\n# Chleb [ch/h]\nChleb i herbata\n\n# Bez tytułu\n\nrzeka\n";
  Collection c;
  c.tests = parseTestSource(source, "t.txt");
  ASSERT_EQ(c.tests.size(), 2u);
  EXPECT_EQ(c.tests[0].title, "Chleb");
  EXPECT_EQ(c.tests[0].kind, "ch/h");
  EXPECT_EQ(c.tests[1].title, "") << "a comment with an empty line after it names no test";
  EXPECT_EQ(listCollection(c, "t.txt"),
            "# t.txt: 2 tests\n"
            "\n# Test 1: choices u/ó 0, ch/h 2, rz/ż 0\n# Chleb [ch/h]\nChleb i herbata\n"
            "\n# Test 2: choices u/ó 0, ch/h 0, rz/ż 1\n# Test 2 [rz/ż]\nrzeka\n");
  EXPECT_THAT(refusal("# Zła [o/u]\nkot\n"), ::testing::HasSubstr("t.txt:1: unknown kind [o/u]"));
}

TEST(Collection, ReadingATestFileStopsAtByte26) {
  Collection c = TestFile(
                     "1,\"@\"\r\n1,\"a\"\r\n1,\"*\"\r\n\x1A"
                     "2,\"@\"\r\n")
                     .read();
  EXPECT_TRUE(c.warnings.empty());
  EXPECT_EQ(c.tests.size(), 1u);
}

// What the trainer would make of a damaged collection is listed, with warnings saying what is wrong.
TEST(Collection, ADamagedTestFileIsListedAsTheTrainerReadsIt) {
  struct Case {
    std::string_view bytes;
    std::vector<std::string> warnings;  // after the file's path
    std::size_t tests;
  } cases[] = {
      // A save of an older program that failed part-way: a test without its end marker.
      {"1,\"@\"\r\n1,\"a\"\r\n3,\"@\"\r\n3,\"b\"\r\n3,\"*\"\r\n",
       {":1: warning: test 1 has no end marker", ":3: warning: test numbered 3 stands in place 2"},
       2},
      {"1,\"@\"\r\n1,\"a\r\n",
       {":2: warning: the file ends inside a record; what stands before it is listed",
        ":2: warning: not as the trainer writes its records from here on (record form number,\"text\", CR LF)",
        ":1: warning: test 1 has no end marker"},
       1},
      // A lone "@" of the test's own number is one of its rows, as the editor stores it.
      {"1,\"@\"\r\n1,\"a\"\r\n1,\"@\"\r\n1,\"*\"\r\n2,\"@\"\r\n2,\"b\"\r\n2,\"*\"\r\n", {}, 2},
      // The trainer takes the first record of a test for its start marker, whatever it holds.
      {"1,\"kot\"\r\n1,\"a\"\r\n1,\"*\"\r\n",
       {":1: warning: test 1 has no start marker; the trainer does not show its first record (\"kot\")"},
       1},
      {"1,\"*\"\r\n1,\"@\"\r\n1,\"a\"\r\n1,\"*\"\r\n", {":1: warning: end marker without a test"}, 1},
      {"1,\"@\"\r\n1,\"a\"\r\n2,\"b\"\r\n1,\"*\"\r\n", {":3: warning: record number 2 inside test 1"}, 1},
      {"1,\"@\"\r\n1,\"*\"\r\n", {":1: warning: test 1 has no lines"}, 1},
      {"x,\"@\"\r\nx,\"kot\"\r\nx,\"*\"\r\n",
       {":1: warning: not as the trainer writes its records from here on (record form number,\"text\", CR LF)",
        ":1: warning: test numbered 0 stands in place 1"},
       1},
  };
  for (const Case& c : cases) {
    TestFile file(c.bytes);
    const Collection read = file.read();
    std::vector<std::string> expected;
    for (const std::string& w : c.warnings) expected.push_back(file.path() + w);
    EXPECT_EQ(read.warnings, expected) << c.bytes;
    EXPECT_EQ(read.tests.size(), c.tests) << c.bytes;
  }
}

}  // namespace
}  // namespace lk::convert
