// The review log's rows, read back, and the items replayed from them.
#include "review/Log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "journal/Csv.h"
#include "review/Items.h"
#include "review/Summary.h"
#include "support/Cases.h"

namespace lk::review {
namespace {

using testcases::PrintTo;

const std::string kHeader = "czas,użytkownik,zdarzenie,rodzaj,wyraz,wiersz,ocena\r\n";

LogRow row(std::string time, std::string user, Event e, std::string kind, std::string word, std::string line,
           Rating r) {
  return {std::move(time), std::move(user), e, std::move(kind), std::move(word), std::move(line), r};
}

std::optional<LogRow> parse(std::string_view line) {
  std::vector<std::string> fields;
  return parseLogRow(line, fields);
}

TEST(LogRows, AreWrittenAsTheHeaderSays) {
  EXPECT_EQ(logHeader(), kHeader);
  EXPECT_EQ(formatLogRow(row("2027-01-04T09:15:00+01:00", "ola", Event::Missed, "u/ó", "góra",
                             "Na górze róże, na dole fiołki", Rating::Again)),
            "2027-01-04T09:15:00+01:00,ola,test,u/ó,góra,\"Na górze róże, na dole fiołki\",źle\r\n");
  EXPECT_EQ(
      formatLogRow(row("2027-01-05T09:15:00+01:00", "ola", Event::Reviewed, "rz/ż", "rzeka", "Rzeka", Rating::Hard)),
      "2027-01-05T09:15:00+01:00,ola,powtórka,rz/ż,rzeka,Rzeka,trudno\r\n");
}

struct GuardCase {
  const char* name;
  const char* field;
  const char* written;
};

// A field a spreadsheet would take for a formula is written with a leading apostrophe.
const GuardCase kGuards[] = {
    {"Equals", "=HYPERLINK(\"x\")", "'=HYPERLINK(\"x\")"},
    {"Plus", "+48", "'+48"},
    {"Minus", "-2+3", "'-2+3"},
    {"At", "@SUM(A1)", "'@SUM(A1)"},
    {"Tab", "\tx", "'\tx"},
    {"Cr", "\rx", "'\rx"},
    {"Apostrophe", "'=x", "''=x"},
    {"Plain", "Ala ma kota", "Ala ma kota"},
    {"InsideOnly", "a=b", "a=b"},
    {"Empty", "", ""},
};

class Guard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(Guard, IsWrittenSafeAndReadBackAsItWas) {
  const GuardCase& c = GetParam();
  EXPECT_EQ(guardField(c.field), c.written);
  EXPECT_EQ(unguardField(c.written), c.field);
  // Through a whole row, in the user and the row of text: no field of the file as a spreadsheet splits
  // it begins as a formula, and the row reads back as it was.
  LogRow r = row("2027-01-04T09:15:00+01:00", *c.field ? c.field : "ola", Event::Missed, "u/ó", "góra", c.field,
                 Rating::Again);
  if (std::string_view(c.field).find('\r') != std::string_view::npos) r.line = "x";
  const std::string text = formatLogRow(r);
  const std::string_view bare = std::string_view(text).substr(0, text.size() - 2);
  std::vector<std::string> fields;
  ASSERT_TRUE(csv::splitLine(bare, fields));
  for (const std::string& f : fields) {
    ASSERT_FALSE(f.empty() == false && std::string_view("=+-@\t\r").find(f.front()) != std::string_view::npos)
        << "a field begins as a formula: " << f;
  }
  const auto back = parse(bare);
  ASSERT_TRUE(back) << text;
  EXPECT_EQ(*back, r);
}

INSTANTIATE_TEST_SUITE_P(Fields, Guard, ::testing::ValuesIn(kGuards), caseName);

struct DamageCase {
  const char* name;
  const char* line;
};

const DamageCase kDamaged[] = {
    {"CutInTheRating", "2027-01-04T09:15:00+01:00,ola,test,u/ó,góra,Na górze,dob"},
    {"CutInTheRow", "2027-01-04T09:15:00+01:00,ola,test,u/ó,góra,\"Na gó"},
    {"AColumnMissing", "2027-01-04T09:15:00+01:00,ola,test,u/ó,góra,źle"},
    {"AColumnMore", "2027-01-04T09:15:00+01:00,ola,test,u/ó,góra,Na górze,źle,x"},
    {"NoTime", "wczoraj,ola,test,u/ó,góra,Na górze,źle"},
    {"NoUser", "2027-01-04T09:15:00+01:00,,test,u/ó,góra,Na górze,źle"},
    {"UnknownKind", "2027-01-04T09:15:00+01:00,ola,test,ą/ę,góra,Na górze,źle"},
    {"UnknownEvent", "2027-01-04T09:15:00+01:00,ola,dyktando,u/ó,góra,Na górze,źle"},
    {"UnknownRating", "2027-01-04T09:15:00+01:00,ola,powtórka,u/ó,góra,Na górze,super"},
    {"AMissRatedGood", "2027-01-04T09:15:00+01:00,ola,test,u/ó,góra,Na górze,dobrze"},
    {"NoWord", "2027-01-04T09:15:00+01:00,ola,test,u/ó,,Na górze,źle"},
    {"AnEscapeInTheWord", "2027-01-04T09:15:00+01:00,ola,test,u/ó,g\x1b]0;x\x07,Na górze,źle"},
    {"ALineEndInTheRow", "2027-01-04T09:15:00+01:00,ola,test,u/ó,góra,\"Na\ngórze\",źle"},
    {"ImpossibleDate", "2027-02-30T09:15:00+01:00,ola,test,u/ó,góra,Na górze,źle"},
};

class Damaged : public ::testing::TestWithParam<DamageCase> {};

TEST_P(Damaged, IsNoRowAndIsCounted) {
  EXPECT_FALSE(parse(GetParam().line));
  Replay r("ola");
  r.feed("2027-01-04T09:15:00+01:00,ola,test,u/ó,góra,Na górze,źle");
  r.feed(GetParam().line);
  EXPECT_EQ(r.damaged(), 1);
  EXPECT_EQ(r.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Lines, Damaged, ::testing::ValuesIn(kDamaged), caseName);

TEST(Days, AreTheLocalDatesTheRowsCarry) {
  EXPECT_EQ(dayOfIsoTime("1970-01-01T00:00:00+00:00"), 0);
  EXPECT_EQ(dayOfIsoTime("2027-01-04T23:59:59+01:00"), 20822);
  EXPECT_EQ(dayOfIsoTime("2027-01-05T00:00:01+01:00"), 20823);
  // 2027-01-04T23:30 UTC is already the 5th in Warsaw.
  EXPECT_EQ(localDay(1799105400, 3600), 20823);
  EXPECT_EQ(localDay(1799105400, 0), 20822);
  EXPECT_EQ(localDay(-1, 0), -1);
  EXPECT_EQ(dateText(20822), "04.01.2027");
  EXPECT_EQ(dateText(0), "01.01.1970");
  EXPECT_EQ(dateText(19782), "29.02.2024");
}

std::string line(std::string_view date, std::string_view user, std::string_view event, std::string_view kind,
                 std::string_view word, std::string_view rating, std::string_view text = "Zdanie") {
  std::string l = std::string(date) + "T10:00:00+01:00,";
  l += std::string(user) + "," + std::string(event) + "," + std::string(kind) + "," + std::string(word) + ",";
  l += std::string(text) + "," + std::string(rating);
  return l;
}

TEST(Replay, MakesTheItemsOfOnePupilOnly) {
  Replay r("ola");
  r.feed(kHeader.substr(0, kHeader.size() - 2));
  r.feed(line("2027-01-04", "ola", "test", "u/ó", "góra", "źle", "Na górze"));
  r.feed(line("2027-01-04", "jan", "test", "u/ó", "ósemka", "źle"));
  r.feed(line("2027-01-04", "ola", "test", "rz/ż", "rzeka", "źle"));
  r.feed(line("2027-01-04", "ola", "powtórka", "ch/h", "chata", "dobrze"));  // never missed: no item
  EXPECT_EQ(r.size(), 2u);
  EXPECT_EQ(r.damaged(), 0);
  const std::vector<Item> due = r.due(20822);
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(due[0].word, "góra");
  EXPECT_EQ(due[0].line, "Na górze");
  EXPECT_EQ(due[1].word, "rzeka");
}

TEST(Replay, ReviewsMoveItemsOnAndTheMostOverdueComeFirst) {
  Replay r("ola");
  r.feed(line("2027-01-01", "ola", "test", "u/ó", "góra", "źle"));
  r.feed(line("2027-01-02", "ola", "test", "u/ó", "król", "źle"));
  r.feed(line("2027-01-03", "ola", "test", "u/ó", "mózg", "źle"));
  // Good the same day as the miss: stability 0.0758, one day. Good two days after a miss: 2.43, two days.
  r.feed(line("2027-01-03", "ola", "powtórka", "u/ó", "mózg", "dobrze"));  // due on the 4th
  r.feed(line("2027-01-03", "ola", "powtórka", "u/ó", "góra", "dobrze"));  // due on the 5th
  // On the 3rd only «król» is due.
  std::vector<Item> due = r.due(20821);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].word, "król");
  // On the 5th: «król» waits since the 2nd, «mózg» since the 4th, «góra» since the 5th.
  due = r.due(20823);
  ASSERT_EQ(due.size(), 3u);
  EXPECT_EQ(due[0].word, "król");
  EXPECT_EQ(due[1].word, "mózg");
  EXPECT_EQ(due[2].word, "góra");
  EXPECT_EQ(r.nextDue(20821), 20822);
}

TEST(Replay, ShowsAtMostEighteenRowsAndKeepsABoundedNumberOfItems) {
  Replay r("ola", 30);
  for (int i = 0; i < 40; ++i) r.feed(line("2027-01-04", "ola", "test", "u/ó", "słowo" + std::to_string(i), "źle"));
  EXPECT_EQ(r.size(), 30u);
  EXPECT_EQ(r.leftOut(), 10);
  const std::vector<Item> due = r.due(20822);
  ASSERT_EQ(due.size(), 18u);
  EXPECT_EQ(due.front().word, "słowo0");
  EXPECT_EQ(due.back().word, "słowo17");
}

TEST(Summary, CountsDueLearntAndTheWordsMostOftenMissedPerPupil) {
  SummaryBuilder b;
  std::string log = kHeader;
  auto add = [&](const std::string& l) { log += l + "\r\n"; };
  add(line("2027-01-01", "ola", "test", "u/ó", "góra", "źle"));
  add(line("2027-01-01", "ola", "test", "u/ó", "król", "źle"));
  add(line("2027-01-02", "ola", "powtórka", "u/ó", "król", "źle"));
  add(line("2027-01-01", "jan", "test", "rz/ż", "rzeka", "źle"));
  // «rzeka» learnt: Easy the day of the miss, a day later and four days later: an interval of 30 days
  // (the reference gives 1, 5, 30 days for these steps).
  add(line("2027-01-01", "jan", "powtórka", "rz/ż", "rzeka", "łatwo"));
  add(line("2027-01-02", "jan", "powtórka", "rz/ż", "rzeka", "łatwo"));
  add(line("2027-01-06", "jan", "powtórka", "rz/ż", "rzeka", "łatwo"));
  add("zepsuty wiersz");
  // Fed in pieces that cut lines and characters anywhere.
  for (std::size_t i = 0; i < log.size(); i += 7) b.feed(std::string_view(log).substr(i, 7));
  const ReviewSummary s = b.finish(20828);  // 2027-01-10
  EXPECT_EQ(s.damaged, 1);
  ASSERT_EQ(s.pupils.size(), 2u);
  EXPECT_EQ(s.pupils[0].user, "ola");
  EXPECT_EQ(s.pupils[0].items, 2);
  EXPECT_EQ(s.pupils[0].dueToday, 2);
  EXPECT_EQ(s.pupils[0].learnt, 0);
  EXPECT_EQ(s.pupils[0].missed, (std::vector<MissedWord>{{"król", 2}, {"góra", 1}}));
  EXPECT_EQ(s.pupils[1].user, "jan");
  EXPECT_EQ(s.pupils[1].items, 1);
  EXPECT_EQ(s.pupils[1].dueToday, 0);
  EXPECT_EQ(s.pupils[1].learnt, 1);
  EXPECT_TRUE(s.pupils[1].missed.empty());
}

TEST(Summary, KeepsABoundedNumberOfItemsAndSaysWhatItLeftOut) {
  SummaryBuilder b(3);
  for (const char* w : {"góra", "król", "wóz", "stół", "mól"})
    b.feed(line("2027-01-04", "ola", "test", "u/ó", w, "źle") + "\r\n");
  b.feed(line("2027-01-04", "ola", "test", "u/ó", "góra", "źle") + "\r\n");  // a word already kept still counts
  const ReviewSummary s = b.finish(20822);
  ASSERT_EQ(s.pupils.size(), 1u);
  EXPECT_EQ(s.pupils[0].items, 3);
  EXPECT_EQ(s.leftOut, 2);
  EXPECT_EQ(s.pupils[0].missed, (std::vector<MissedWord>{{"góra", 2}, {"król", 1}, {"wóz", 1}}));
}

}  // namespace
}  // namespace lk::review
