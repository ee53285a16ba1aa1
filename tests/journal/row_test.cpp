// The journal's rows: the quoting of a field, a row as it is written, and every way a line can fail to
// be a row when it is read back.
#include "journal/Row.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journal/Csv.h"

namespace lk::journal {
namespace {

struct FieldCase {
  const char* name;
  std::string field;
  std::string written;
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class Field : public ::testing::TestWithParam<FieldCase> {};

TEST_P(Field, IsQuotedOnlyWhenItMustBeAndReadsBack) {
  const FieldCase& c = GetParam();
  std::string record;
  csv::appendField(record, c.field);
  EXPECT_EQ(record, c.written);
  std::vector<std::string> fields;
  ASSERT_TRUE(csv::splitLine(record, fields));
  EXPECT_EQ(fields, std::vector<std::string>{c.field});
}

INSTANTIATE_TEST_SUITE_P(Table, Field,
                         ::testing::Values(FieldCase{"Plain", "ala", "ala"}, FieldCase{"Empty", "", ""},
                                           FieldCase{"PolishLetters", "żółw góra", "żółw góra"},
                                           FieldCase{"Comma", "Kowalski, Jan", "\"Kowalski, Jan\""},
                                           FieldCase{"Quote", "jan \"mały\"", "\"jan \"\"mały\"\"\""},
                                           FieldCase{"OnlyAQuote", "\"", "\"\"\"\""},
                                           FieldCase{"LeadingBlank", " ala", "\" ala\""},
                                           FieldCase{"TrailingBlank", "ala ", "\"ala \""}),
                         [](const auto& c) { return std::string(c.param.name); });

struct SplitCase {
  const char* name;
  std::string line;
  bool ok;
  std::vector<std::string> fields;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, TakesTheUsualQuotingAndRefusesBrokenQuotes) {
  const SplitCase& c = GetParam();
  std::vector<std::string> fields = {"left", "over", "from", "before"};
  EXPECT_EQ(csv::splitLine(c.line, fields), c.ok);
  if (c.ok) {
    EXPECT_EQ(fields, c.fields);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Split,
                         ::testing::Values(SplitCase{"ThreeFields", "a,b,c", true, {"a", "b", "c"}},
                                           SplitCase{"EmptyFields", ",,", true, {"", "", ""}},
                                           SplitCase{"EmptyLine", "", true, {""}},
                                           SplitCase{"QuotedComma", "\"a,b\",c", true, {"a,b", "c"}},
                                           SplitCase{"DoubledQuote", "\"a\"\"b\"", true, {"a\"b"}},
                                           SplitCase{"EmptyQuoted", "\"\",x", true, {"", "x"}},
                                           SplitCase{"QuoteLeftOpen", "\"a,b", false, {}},
                                           SplitCase{"TextAfterClosingQuote", "\"a\"b,c", false, {}},
                                           SplitCase{"QuoteInsidePlainField", "a\"b,c", false, {}}),
                         [](const auto& c) { return std::string(c.param.name); });

Row sample() {
  Row r;
  r.time = "2024-05-06T14:03:09+02:00";
  r.user = "ala";
  r.kind = "rz/ż";
  r.test = 3;
  r.gaps = 12;
  r.answered = 12;
  r.wrong = 2;
  r.hints = 1;
  r.outcome = Outcome::Finished;
  r.seconds = 95;
  r.words = {"może", "Żółw"};
  return r;
}

TEST(JournalRow, IsWrittenAsOneLineWithItsColumnsInOrder) {
  EXPECT_EQ(formatRow(sample()), "2024-05-06T14:03:09+02:00,ala,rz/ż,3,12,12,2,1,ukończony,95,może Żółw\r\n");
  EXPECT_EQ(
      headerLine(),
      "czas,użytkownik,rodzaj,test,luki,uzupełnione,błędne litery,podpowiedzi,wynik,sekundy,wyrazy z błędami\r\n");
}

TEST(JournalRow, QuotesAUserNameWithACommaAndReadsItBack) {
  Row r = sample();
  r.user = "Nowak, Ola";
  r.outcome = Outcome::Solution;
  r.answered = 4;
  r.words = {};
  EXPECT_EQ(formatRow(r), "2024-05-06T14:03:09+02:00,\"Nowak, Ola\",rz/ż,3,12,4,2,1,rozwiązanie,95,\r\n");
  const std::string line = formatRow(r);
  EXPECT_EQ(parseRow(line.substr(0, line.size() - 2)), r);
}

// A user name or a word that a spreadsheet would run as a formula is written after a ', read back
// without it; a name that only looks like a guarded one keeps its own ' and gets another.
struct GuardCase {
  const char* name;
  std::string user;
  std::string userWritten;  // the field as it stands in the line
};

void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

class FormulaGuard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(FormulaGuard, PrefixesTheNameAndReadsItBackAsItWas) {
  const GuardCase& c = GetParam();
  Row r = sample();
  r.user = c.user;
  const std::string line = formatRow(r);
  EXPECT_EQ(line, "2024-05-06T14:03:09+02:00," + c.userWritten + ",rz/ż,3,12,12,2,1,ukończony,95,może Żółw\r\n");
  EXPECT_EQ(parseRow(line.substr(0, line.size() - 2)), r);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormulaGuard,
    ::testing::Values(GuardCase{"Equals", "=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
                      GuardCase{"Plus", "+48", "'+48"}, GuardCase{"Minus", "-2+3", "'-2+3"},
                      GuardCase{"At", "@SUM(A1)", "'@SUM(A1)"}, GuardCase{"Tab", "\tala", "'\tala"},
                      GuardCase{"CarriageReturn", "\rala", "\"'\rala\""},
                      GuardCase{"AlreadyGuardedLooking", "'=1", "''=1"}, GuardCase{"ApostropheAlone", "'ala", "'ala"},
                      GuardCase{"InsideIsHarmless", "a=b", "a=b"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(JournalRow, GuardsTheWordsAndNeverTheNumbers) {
  Row r = sample();
  r.words = {"-owski", "góra"};
  const std::string line = formatRow(r);
  EXPECT_EQ(line, "2024-05-06T14:03:09+02:00,ala,rz/ż,3,12,12,2,1,ukończony,95,'-owski góra\r\n");
  EXPECT_EQ(parseRow(line.substr(0, line.size() - 2)), r);
}

TEST(JournalRow, ReadsARowWrittenBeforeTheGuardAsItStands) {
  // An old file: a name beginning with - stood there bare, and still reads.
  const auto r = parseRow("2024-05-06T14:03:09+02:00,-ala,rz/ż,3,12,12,2,1,ukończony,95,@może");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->user, "-ala");
  EXPECT_EQ(r->words, std::vector<std::string>{"@może"});
}

TEST(JournalRow, ReadsBackWhatItWrites) {
  const std::string line = formatRow(sample());
  EXPECT_EQ(parseRow(line.substr(0, line.size() - 2)), sample());
}

TEST(JournalRow, TheHeaderIsNoRow) {
  std::string header(headerLine());
  header.resize(header.size() - 2);
  EXPECT_TRUE(isHeader(header));
  EXPECT_FALSE(parseRow(header).has_value());
}

struct DamagedCase {
  const char* name;
  std::string line;
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class DamagedLine : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedLine, IsNoRow) { EXPECT_FALSE(parseRow(GetParam().line).has_value()) << GetParam().line; }

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedLine,
    ::testing::Values(
        DamagedCase{"ColumnMissing", "2024-05-06T14:03:09+02:00,ala,u/ó,3,12,12,2,1,ukończony,95"},
        DamagedCase{"ColumnTooMany", "2024-05-06T14:03:09+02:00,ala,u/ó,3,12,12,2,1,ukończony,95,góra,x"},
        DamagedCase{"TimeWithoutOffset", "2024-05-06T14:03:09,ala,u/ó,3,12,12,2,1,ukończony,95,"},
        DamagedCase{"TimeOfNoDay", "2023-02-29T14:03:09+01:00,ala,u/ó,3,12,12,2,1,ukończony,95,"},
        DamagedCase{"TimeOfNoHour", "2024-05-06T24:03:09+02:00,ala,u/ó,3,12,12,2,1,ukończony,95,"},
        DamagedCase{"DateAsASpreadsheetShowsIt", "06.05.2024 14:03,ala,u/ó,3,12,12,2,1,ukończony,95,"},
        DamagedCase{"NoUser", "2024-05-06T14:03:09+02:00,,u/ó,3,12,12,2,1,ukończony,95,"},
        DamagedCase{"UnknownKind", "2024-05-06T14:03:09+02:00,ala,u/o,3,12,12,2,1,ukończony,95,"},
        DamagedCase{"KindOfAKnownFirstLetter", "2024-05-06T14:03:09+02:00,ala,ch/ż,3,12,12,2,1,ukończony,95,"},
        DamagedCase{"KindLongerThanAKnownOne", "2024-05-06T14:03:09+02:00,ala,rz/żż,3,12,12,2,1,ukończony,95,"},
        DamagedCase{"NoKind", "2024-05-06T14:03:09+02:00,ala,,3,12,12,2,1,ukończony,95,"},
        DamagedCase{"NegativeCount", "2024-05-06T14:03:09+02:00,ala,u/ó,3,12,12,-2,1,ukończony,95,"},
        DamagedCase{"DecimalCount", "2024-05-06T14:03:09+02:00,ala,u/ó,3,12,12,2,1.5,ukończony,95,"},
        DamagedCase{"WordForACount", "2024-05-06T14:03:09+02:00,ala,u/ó,trzy,12,12,2,1,ukończony,95,"},
        DamagedCase{"HugeCount", "2024-05-06T14:03:09+02:00,ala,u/ó,3,12,12,2,99999999999999999999,ukończony,95,"},
        DamagedCase{"TestZero", "2024-05-06T14:03:09+02:00,ala,u/ó,0,12,12,2,1,ukończony,95,"},
        DamagedCase{"NoGaps", "2024-05-06T14:03:09+02:00,ala,u/ó,3,0,0,0,0,przerwany,95,"},
        DamagedCase{"MoreAnsweredThanGaps", "2024-05-06T14:03:09+02:00,ala,u/ó,3,12,13,2,1,przerwany,95,"},
        DamagedCase{"MoreWrongThanAnswered", "2024-05-06T14:03:09+02:00,ala,u/ó,3,12,2,3,1,przerwany,95,"},
        DamagedCase{"FinishedWithGapsLeft", "2024-05-06T14:03:09+02:00,ala,u/ó,3,12,11,2,1,ukończony,95,"},
        DamagedCase{"UnknownOutcome", "2024-05-06T14:03:09+02:00,ala,u/ó,3,12,12,2,1,skończony,95,"},
        DamagedCase{"OutcomeOfAKnownFirstLetter", "2024-05-06T14:03:09+02:00,ala,u/ó,3,12,12,2,1,ukończona,95,"},
        DamagedCase{"OutcomeCutShort", "2024-05-06T14:03:09+02:00,ala,u/ó,3,12,4,2,1,rozwiązani,95,"},
        DamagedCase{"NoOutcome", "2024-05-06T14:03:09+02:00,ala,u/ó,3,12,4,2,1,,95,"},
        DamagedCase{"ColumnTooManyBeforeAQuote",
                    "2024-05-06T14:03:09+02:00,ala,u/ó,3,12,12,2,1,ukończony,95,góra,\"x\""},
        DamagedCase{"QuoteInsideAPlainFieldFarIn", "2024-05-06T14:03:09+02:00,ala,u/ó,3,12,12,2,1,ukończony,95,gó\"ra"},
        DamagedCase{"QuoteLeftOpen", "2024-05-06T14:03:09+02:00,\"ala,u/ó,3,12,12,2,1,ukończony,95,"},
        DamagedCase{"SemicolonsOfASpreadsheet", "2024-05-06T14:03:09+02:00;ala;u/ó;3;12;12;2;1;ukończony;95;"}),
    [](const auto& c) { return std::string(c.param.name); });

// Quotes read wherever they stand: in the first bytes of the line, or after more commas than a row
// has columns, when the commas inside the quotes leave exactly its columns.
struct QuotedCase {
  const char* name;
  std::string line;
  std::string user;
  std::vector<std::string> words;
};

void PrintTo(const QuotedCase& c, std::ostream* os) { *os << c.name; }

class QuotedLine : public ::testing::TestWithParam<QuotedCase> {};

TEST_P(QuotedLine, IsReadAsASpreadsheetWritesIt) {
  const QuotedCase& c = GetParam();
  const auto r = parseRow(c.line);
  ASSERT_TRUE(r.has_value()) << c.line;
  EXPECT_EQ(r->user, c.user);
  EXPECT_EQ(r->words, c.words);
  EXPECT_EQ(r->time, "2024-05-06T14:03:09+02:00");
  EXPECT_EQ(r->kind, "u/ó");
  EXPECT_EQ(r->seconds, 95);
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuotedLine,
    ::testing::Values(
        QuotedCase{"WordsWithCommasAtTheEnd",
                   "2024-05-06T14:03:09+02:00,ala,u/ó,3,12,12,2,1,ukończony,95,\"a,b,c d\"",
                   "ala",
                   {"a,b,c", "d"}},
        QuotedCase{
            "TimeQuoted", "\"2024-05-06T14:03:09+02:00\",ala,u/ó,3,12,12,2,1,ukończony,95,góra", "ala", {"góra"}},
        QuotedCase{"UserWithTwoCommas",
                   "2024-05-06T14:03:09+02:00,\"Nowak, Ola, Ewa\",u/ó,3,12,12,2,1,ukończony,95,",
                   "Nowak, Ola, Ewa",
                   {}},
        QuotedCase{"EveryFieldQuoted",
                   "\"2024-05-06T14:03:09+02:00\",\"ala\",\"u/ó\",\"3\",\"12\",\"12\",\"2\",\"1\",\"ukończony\","
                   "\"95\",\"góra\"",
                   "ala",
                   {"góra"}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(JournalRow, TellsEveryKindAndOutcomeApart) {
  const std::string start = "2024-05-06T14:03:09+02:00,ala,";
  for (const char* kind : {"u/ó", "ch/h", "rz/ż"}) {
    const auto r = parseRow(start + kind + ",3,12,4,2,1,przerwany,95,");
    ASSERT_TRUE(r.has_value()) << kind;
    EXPECT_EQ(r->kind, kind);
  }
  const std::vector<std::pair<const char*, Outcome>> outcomes = {
      {"ukończony", Outcome::Finished}, {"rozwiązanie", Outcome::Solution}, {"przerwany", Outcome::Abandoned}};
  for (const auto& [text, outcome] : outcomes) {
    const auto r = parseRow(start + "ch/h,3,12,12,2,1," + text + ",95,");
    ASSERT_TRUE(r.has_value()) << text;
    EXPECT_EQ(r->outcome, outcome);
  }
}

TEST(JournalRow, BlanksBetweenWordsAreOnlySeparators) {
  const auto r = parseRow("2024-05-06T14:03:09+02:00,ala,u/ó,3,12,12,2,1,ukończony,95,  góra   ósemka ");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->words, (std::vector<std::string>{"góra", "ósemka"}));
}

struct TimeCase {
  const char* name;
  std::int64_t seconds;
  int offset;
  std::string iso;
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }

class IsoTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(IsoTime, ShowsTheLocalTimeWithItsOffset) {
  const TimeCase& c = GetParam();
  EXPECT_EQ(isoTime(c.seconds, c.offset), c.iso);
  EXPECT_TRUE(isIsoTime(c.iso));
}

INSTANTIATE_TEST_SUITE_P(Table, IsoTime,
                         ::testing::Values(TimeCase{"Epoch", 0, 0, "1970-01-01T00:00:00+00:00"},
                                           TimeCase{"SummerInWarsaw", 1714997589, 7200, "2024-05-06T14:13:09+02:00"},
                                           TimeCase{"WinterInWarsaw", 1704067199, 3600, "2024-01-01T00:59:59+01:00"},
                                           TimeCase{"OffsetCrossesTheYear", 1704067199, -18000,
                                                    "2023-12-31T18:59:59-05:00"},
                                           TimeCase{"HalfHourOffset", 1709164800, 19800, "2024-02-29T05:30:00+05:30"},
                                           TimeCase{"BeforeTheEpoch", -1, 0, "1969-12-31T23:59:59+00:00"}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(IsoTime, AcceptsUtcWrittenAsZ) {
  EXPECT_TRUE(isIsoTime("2024-05-06T12:03:09Z"));
  EXPECT_FALSE(isIsoTime("2024-05-06T12:03:09Y"));
  EXPECT_FALSE(isIsoTime("2024-05-06T12:03:09+24:00"));
  EXPECT_FALSE(isIsoTime("2024-13-06T12:03:09+02:00"));
}

}  // namespace
}  // namespace lk::journal
