#include "convert/TestCollection.h"

#include <gtest/gtest.h>

#include "convert/Failure.h"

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
  EXPECT_EQ(tests[0].lines[1].text, full);         // a full row gets nothing added
  EXPECT_EQ(tests[0].lines[2].text, blanks(68));   // an empty row inside a test
  EXPECT_EQ(tests[0].lines[3].text, "end ");       // the last row as typed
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
      {"ok\n\xC2\xAB" "cytat\xC2\xBB\n", "t.txt:2:1: character \xC2\xAB\xC2\xAB\xC2\xBB (U+00AB) cannot be stored"},
      {"cena 5 €\n", "t.txt:1:8: character \xC2\xAB\xE2\x82\xAC\xC2\xBB (U+20AC) has no Mazovia code"},
      {std::string(69, 'a') + "\n", "t.txt:1:69: line of 69 characters; a stored line holds at most 68"},
      {"ok\n*\n", "t.txt:2:1: \"*\" among the first three characters"},
      {"ok\nab*cd\n", "t.txt:2:3: \"*\" among the first three characters"},
      {"abc*\n", "(accepted)"},
      {row19, "t.txt:19: test 1 (from line 1) has more than 18 lines"},
      {"ok\n\n   \nnext\n", "t.txt:3: line of blanks only at the start of a test"},
      {"ok\n   \n\nnext\n", "t.txt:2: line of blanks only at the end of a test"},
      {"ok\n\ttab\n", "t.txt:2:1: control character U+0009 (TAB)"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.source).substr(0, c.message.size()), c.message) << c.source;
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
  EXPECT_EQ(files.warnings[0], "t.txt:2: warning: 73 cells in the ch/h test (72 fit on a row); "
                               "the trainer refuses this test for that kind");
  EXPECT_EQ(files.warnings[1], "t.txt:4: warning: no letter of u/ó, ch/h or rz/ż to hide in this test");
  EXPECT_TRUE(buildCollection("Chleb i herbata\n", "t").warnings.empty());
}

TEST(Collection, ATestFileReadsBackAndListsAsItsSource) {
  std::string source = "Żółw je chleb.\n \nA, B i C\n\nrzeka\n";
  CollectionFiles files = buildCollection(source, "t");
  Collection back = readTestFile(files.tests, "TEST.TXT");
  EXPECT_TRUE(back.warnings.empty());
  ASSERT_EQ(back.tests.size(), 2u);
  EXPECT_EQ(back.tests[1].number, 2);
  EXPECT_EQ(back.tests[1].lines[0].text, "rzeka");
  std::string listed = listCollection(back, "TEST.TXT");
  EXPECT_EQ(listed, "# TEST.TXT: 2 tests\n\n# Test 1\nŻółw je chleb.\n \nA, B i C\n\n# Test 2\nrzeka\n");
  EXPECT_EQ(buildCollection(listed, "l").tests, files.tests);
}

TEST(Collection, ReadingATestFileStopsAtByte26) {
  Collection c = readTestFile("1,\"@\"\r\n1,\"a\"\r\n1,\"*\"\r\n\x1A" "2,\"@\"\r\n", "TEST.TXT");
  EXPECT_TRUE(c.warnings.empty());
  EXPECT_EQ(c.tests.size(), 1u);
}

TEST(Collection, ADamagedTestFileGivesWarningsOrARefusal) {
  // A save that failed part-way leaves a test without its end marker; a later test out of order.
  Collection c = readTestFile("1,\"@\"\r\n1,\"a\"\r\n3,\"@\"\r\n3,\"b\"\r\n3,\"*\"\r\n", "TEST.TXT");
  ASSERT_EQ(c.warnings.size(), 2u);
  EXPECT_EQ(c.warnings[0], "TEST.TXT:1: warning: test 1 has no end marker");
  EXPECT_EQ(c.warnings[1], "TEST.TXT:3: warning: test numbered 3 stands in place 2");
  struct Case {
    std::string_view bytes, message;
  } bad[] = {
      {"1,\"@\"\r\n1,\"a\r\n", "TEST.TXT:2: not a record of the form number,\"text\" (text not in double quotes)"},
      {"x,\"@\"\r\n", "TEST.TXT:1: not a record of the form number,\"text\" (no whole number before the comma)"},
      {"12\r\n", "TEST.TXT:1: not a record of the form number,\"text\" (no comma)"},
  };
  for (const Case& b : bad) {
    std::string what;
    try {
      readTestFile(b.bytes, "TEST.TXT");
    } catch (const Failure& f) {
      what = f.what();
    }
    EXPECT_EQ(what, b.message);
  }
}

}  // namespace
}  // namespace lk::convert
