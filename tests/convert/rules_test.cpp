#include <gtest/gtest.h>

#include "convert/Failure.h"
#include "convert/RulesText.h"

namespace lk::convert {
namespace {

std::string refusal(const std::string& source) {
  try {
    buildRules(source, "z.txt");
  } catch (const Failure& f) {
    return f.what();
  }
  return "(accepted)";
}

std::string lines(int n, const std::string& line) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line + "\n";
  return s;
}

TEST(Rules, PagesBecomeMazoviaLinesWithCrLf) {
  EXPECT_EQ(buildRules("\"ó\" i @u@\n*****\n\nstrona 2\n*\n", "z.txt"),
            "\"\xA2\" i @u@\r\n*****\r\n\r\nstrona 2\r\n*\r\n");
}

TEST(Rules, APageMayFillTheWholeScreenButNoMore) {
  std::string wide(78, 'x');
  EXPECT_EQ(refusal(lines(21, wide) + "*\n"), "(accepted)");
  // Markers take no cell.
  EXPECT_EQ(refusal("\"" + wide.substr(0, 38) + "\"@" + wide.substr(0, 40) + "@\n*\n"), "(accepted)");
  EXPECT_EQ(refusal("a\n" + wide + "x\n*\n"), "z.txt:2: 79 characters shown; a rules line has room for 78");
  EXPECT_EQ(refusal("p1\n*\n" + lines(22, "b") + "*\n"), "z.txt:24: page from line 3 has more than 21 lines");
}

TEST(Rules, FilesTheViewerWouldShowWronglyAreRefused) {
  struct Case {
    std::string source, message;
  } cases[] = {
      {"", "z.txt: no page in the rules"},
      {"one\ntwo\n", "z.txt:2: the last page has no separator line (\"*\") after it"},
      {"one\n*\n*\ntwo\n*\n", "z.txt:3:1: a page may not begin with \"*\""},
      {"*first\n*\n", "z.txt:1:1: a page may not begin with \"*\""},
      {"\"blue\n\"still blue\"\n*\n", "z.txt:2: blue emphasis (\") not closed on its page"},
      {"@red\nend\n*\nnext@\n*\n", "z.txt:1: red emphasis (@) not closed on its page"},
      {"ok\n*\n€x\n*\n", "z.txt:3:1: character"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.source).substr(0, c.message.size()), c.message) << c.source;
}

}  // namespace
}  // namespace lk::convert
