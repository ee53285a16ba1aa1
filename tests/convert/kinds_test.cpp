#include "convert/Kinds.h"

#include <gtest/gtest.h>

#include "convert/SourceText.h"

namespace lk::convert {
namespace {

Text mz(std::string_view utf8) {
  Text t = mazoviaFromUtf8(utf8, "x");
  return t.substr(0, t.size() - 2);
}

TEST(Kinds, LinesAreLaidOutLikeTheTrainerShowsThem) {
  struct Case {
    std::string_view line;
    Kind kind;
    std::size_t cells, gaps;
  } cases[] = {
      {"może trzy", Kind::RzZh, 10, 3},        // mo__e t__y
      {"Chleb i herbata", Kind::ChH, 16, 3},   // __leb i __erbata
      {"CHLEB", Kind::ChH, 6, 1},              // C stays, H is a widened gap
      {"szkoła", Kind::RzZh, 6, 2},            // a pair of two cells
      {"Szkoła", Kind::RzZh, 6, 0},            // no pair, nothing to hide
      {"rżysko", Kind::RzZh, 6, 2},            // rż is a pair, not a widened ż
      {"Ósemka ułoży", Kind::UO, 12, 2},       // one cell each
      {"Ósemka ułoży", Kind::RzZh, 13, 1},
      {"chór", Kind::UO, 4, 1},
  };
  for (const Case& c : cases) {
    LineLayout l = layOutLine(mz(c.line), c.kind);
    EXPECT_EQ(l.cells, c.cells) << c.line << " " << kindName(c.kind);
    EXPECT_EQ(l.gaps, c.gaps) << c.line << " " << kindName(c.kind);
  }
}

TEST(Kinds, AFullLineWithFiveSingleHGapsNoLongerFits) {
  std::string four = "hala hala hala hala";
  four.resize(68, 'a');
  std::string five = "hala hala hala hala hala";
  five.resize(68, 'a');
  EXPECT_EQ(layOutLine(four, Kind::ChH).cells, 72u);
  EXPECT_EQ(layOutLine(five, Kind::ChH).cells, 73u);
}

}  // namespace
}  // namespace lk::convert
