// The progress report on journals made by hand: rows of several users and kinds, quoted fields, a
// second header, damaged lines, and the journal missing or unreadable.
#include "report/Report.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace lk::report {
namespace {

namespace fs = std::filesystem;

// The eleven columns in the order the rows below fill them: time, user, kind, test number, gaps,
// gaps filled, wrong letters, hints, result, seconds and the words missed. The tests put it at the
// top of a journal and once more in the middle; neither place may count as a result or as a
// damaged line.
const std::string kHeader =
    "czas,użytkownik,rodzaj,test,luki,uzupełnione,błędne litery,podpowiedzi,wynik,sekundy,wyrazy z błędami";

// Three users' rows as two trainers and a hand in a spreadsheet left them: a byte order mark, a second
// header, lines ending in CR LF and in LF, and three damaged lines.
const std::string kClassJournal = "\xEF\xBB\xBF" + kHeader + "\r\n" +
                                  "2024-05-06T10:00:00+02:00,ala,u/ó,1,10,10,4,0,ukończony,60,góra Ósemka pszczoła\r\n"
                                  "2024-05-06T10:05:00+02:00,ala,u/ó,2,10,5,1,2,przerwany,30,góra\r\n"
                                  "2024-05-06T10:06:00+02:00,ala,u/ó,2,10\r\n" +
                                  kHeader + "\r\n" +
                                  "2024-05-06T10:10:00+02:00,ala,u/ó,3,10,10,0,0,ukończony,40,\n"
                                  "2024-05-06T10:20:00+02:00,ala,u/ó,1,10,10,2,1,ukończony,50,\"ósemka ósmy\"\r\n"
                                  "2024-05-06T10:30:00+02:00,\"Nowak, Ola\",rz/ż,4,8,3,2,0,rozwiązanie,20,może\r\n"
                                  "\"2024-05-06T10:31:00+02:00,ala,ch/h,1,5,5,0,0,ukończony,15,\r\n"
                                  "\r\n"
                                  "2024-05-06T10:31:00+02:00,ala,ch/h,1,5,5,0,0,ukończony,15,\r\n"
                                  "06.05.2024 10:40;ala;ch/h;1;5;5;0;0;ukończony;15;\r\n";

// Gives each test an empty folder of its own and calls printReport in the same process, so the
// exit code and both output streams can be compared as plain values. The fixtures for tables,
// refusals and output files build on it.
class ReportOfAFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so the template has to be a writable string; only
    // after it has succeeded does dir take the finished name.
    std::string tmpl = (fs::temp_directory_path() / "lk-report-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a failed SetUp, when dir is still empty. The overloads
    // with an error code report trouble in ec instead of throwing, so the clean-up cannot hide the
    // test's own failure.
    std::error_code ec;
    // Entries can be removed only from a folder its owner may write and search. This sets the top
    // folder alone, not what lies below it.
    fs::permissions(dir, fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
  }
  void write(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the report reads it. Binary mode keeps CR LF and LF as given. A name may lead into a
    // subfolder, which must exist already.
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  // Takes the arguments that follow --wyniki, without that option itself, and returns the exit
  // code.
  int run(std::vector<std::string> args) {
    // Emptied before each call, so that a test may run the report twice and compare the whole text
    // of the second run.
    out.str("");
    err.str("");
    return printReport(args, out, err);
  }
  fs::path dir;
  std::ostringstream out, err;
};

// The figures for ala's u/ó tests: 4+1+0+2 = 7 wrong letters in 10+5+10+10 = 35 filled gaps give
// 20,0 per 100; 3 hints in 4 tests give 0,75, shown as 0,8. The halves are 5 of 15 (33,3) and 2 of
// 20 (10,0). The rate divides by the gaps filled, not by the gaps of the test: 2 wrong of 3 filled
// is 66,7 though that test has 8.
TEST_F(ReportOfAFolder, GivesEveryUserAndKindTheirFiguresAndSkipsDamagedLines) {
  // Three lines count as damaged: the one cut short after five fields, the one whose opening quote
  // is never closed, and the one with semicolons. The second header and the blank line do not
  // count. The unclosed quote must not swallow what follows: the good ch/h row two lines below it
  // is still reported.
  write("WYNIKI.CSV", kClassJournal);
  ASSERT_EQ(run({dir.string()}), 0);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(out.str(), "Wyniki testów z dziennika " + (dir / "WYNIKI.CSV").string() +
                           "\n"
                           "\n"
                           "Użytkownik: ala (pisownia u/ó)\n"
                           "  Testy: 4, ukończone: 3\n"
                           "  Błędne litery na 100 luk: 20,0\n"
                           "  Podpowiedzi na test: 0,8\n"
                           "  Zmiana od pierwszej do drugiej połowy testów: z 33,3 na 10,0 (-23,3)\n"
                           "  Ostatnie wyniki:\n"
                           "    czas              test  wynik        luki     błędy  podpowiedzi  sekundy\n"
                           "    2024-05-06 10:00     1  ukończony    10/10        4            0       60\n"
                           "    2024-05-06 10:05     2  przerwany    5/10         1            2       30\n"
                           "    2024-05-06 10:10     3  ukończony    10/10        0            0       40\n"
                           "    2024-05-06 10:20     1  ukończony    10/10        2            1       50\n"
                           "  Najczęściej mylone wyrazy:\n"
                           "    góra: 2\n"
                           "    Ósemka: 2\n"
                           "    ósmy: 1\n"
                           "    pszczoła: 1\n"
                           "\n"
                           "Użytkownik: ala (pisownia ch/h)\n"
                           "  Testy: 1, ukończone: 1\n"
                           "  Błędne litery na 100 luk: 0,0\n"
                           "  Podpowiedzi na test: 0,0\n"
                           "  Zmiana od pierwszej do drugiej połowy testów: za mało testów\n"
                           "  Ostatnie wyniki:\n"
                           "    czas              test  wynik        luki     błędy  podpowiedzi  sekundy\n"
                           "    2024-05-06 10:31     1  ukończony    5/5          0            0       15\n"
                           "  Najczęściej mylone wyrazy: brak\n"
                           "\n"
                           "Użytkownik: Nowak, Ola (pisownia rz/ż)\n"
                           "  Testy: 1, ukończone: 0\n"
                           "  Błędne litery na 100 luk: 66,7\n"
                           "  Podpowiedzi na test: 0,0\n"
                           "  Zmiana od pierwszej do drugiej połowy testów: za mało testów\n"
                           "  Ostatnie wyniki:\n"
                           "    czas              test  wynik        luki     błędy  podpowiedzi  sekundy\n"
                           "    2024-05-06 10:30     4  rozwiązanie  3/8          2            0       20\n"
                           "  Najczęściej mylone wyrazy:\n"
                           "    może: 1\n"
                           "\n"
                           "Pominięto 3 uszkodzone wiersze.\n");
}

// Each table in a file of its own, so that a reader of CSV finds the same fields in every row.
struct TableCase {
  // Becomes the suffix of the test's name, which GoogleTest allows only letters, digits and
  // underscores, each name once in the suite.
  const char* name;
  std::string option;
  // The whole output, not a part of it: lines end in CR LF, and the decimals have a point where
  // the text report has a comma.
  std::string csv;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages;
// without it the struct would be shown as raw bytes. It must stay in the namespace of the type.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class ReportTable : public ReportOfAFolder, public ::testing::WithParamInterface<TableCase> {};

// Runs the same journal as the text report, so the two can be checked against each other. The note
// about damaged lines goes to the error stream, since a line of prose in the output would be read
// as a row; the exit code stays 0.
TEST_P(ReportTable, GivesTheSameFiguresAsCsvWithTheSkippedLinesOnTheSide) {
  write("WYNIKI.CSV", kClassJournal);
  ASSERT_EQ(run({GetParam().option, dir.string()}), 0);
  EXPECT_EQ(err.str(), "leksotron --wyniki: left out 3 damaged lines\n");
  EXPECT_EQ(out.str(), GetParam().csv);
}

// With a single test there are no halves to compare, so the last three fields of the summary stay
// empty rather than 0. The results are listed by user and kind, not by the journal's order: the
// ch/h row of 10:31 comes before the row of 10:30 of another user. A user name with a comma is
// quoted again on the way out.
INSTANTIATE_TEST_SUITE_P(
    Table, ReportTable,
    ::testing::Values(TableCase{"Summary", "--csv",
                                "użytkownik,rodzaj,testy,ukończone,błędne litery na 100 luk,podpowiedzi na test,"
                                "błędne litery na 100 luk w 1. połowie,błędne litery na 100 luk w 2. połowie,zmiana\r\n"
                                "ala,u/ó,4,3,20.0,0.8,33.3,10.0,-23.3\r\n"
                                "ala,ch/h,1,1,0.0,0.0,,,\r\n"
                                "\"Nowak, Ola\",rz/ż,1,0,66.7,0.0,,,\r\n"},
                      TableCase{
                          "Results", "--csv=wyniki",
                          "użytkownik,rodzaj,czas,test,luki,uzupełnione,błędne litery,podpowiedzi,wynik,sekundy\r\n"
                          "ala,u/ó,2024-05-06T10:00:00+02:00,1,10,10,4,0,ukończony,60\r\n"
                          "ala,u/ó,2024-05-06T10:05:00+02:00,2,10,5,1,2,przerwany,30\r\n"
                          "ala,u/ó,2024-05-06T10:10:00+02:00,3,10,10,0,0,ukończony,40\r\n"
                          "ala,u/ó,2024-05-06T10:20:00+02:00,1,10,10,2,1,ukończony,50\r\n"
                          "ala,ch/h,2024-05-06T10:31:00+02:00,1,5,5,0,0,ukończony,15\r\n"
                          "\"Nowak, Ola\",rz/ż,2024-05-06T10:30:00+02:00,4,8,3,2,0,rozwiązanie,20\r\n"},
                      TableCase{"Words", "--csv=wyrazy",
                                "użytkownik,rodzaj,wyraz,błędy\r\n"
                                "ala,u/ó,góra,2\r\n"
                                "ala,u/ó,Ósemka,2\r\n"
                                "ala,u/ó,ósmy,1\r\n"
                                "ala,u/ó,pszczoła,1\r\n"
                                "\"Nowak, Ola\",rz/ż,może,1\r\n"}),
    [](const auto& c) { return std::string(c.param.name); });

// A row of ala's u/ó tests: test n with so many wrong letters of 10 gaps, one word.
std::string row(int minute, int test, int wrong, const std::string& word) {
  char time[64];
  // The formatted time takes 25 characters and a terminating zero, and snprintf cannot write past
  // the 64 bytes.
  std::snprintf(time, sizeof time, "2024-05-06T%02d:%02d:00+02:00", 8 + minute / 60, minute % 60);
  return std::string(time) + ",ala,u/ó," + std::to_string(test) + ",10,10," + std::to_string(wrong) +
         ",0,ukończony,30," + word + "\r\n";
}

// Checks both limits with one journal: 17 rows for ten places among the last results, and 17
// different words for fifteen places among the words.
TEST(Report, KeepsTheLastTenResultsAndTheFifteenWordsMissedMost) {
  std::string journal = kHeader + "\r\n";
  // Twelve tests, the later ones missing more words: word i of the list is missed in the last i + 1
  // tests, so the counts run from 1 (bóbr) to 12 (pióro). Five more words are missed once each.
  const std::vector<std::string> words = {"bóbr", "chór", "dół", "góra", "hura",   "jeż",
                                          "król", "lód",  "mur", "nóż",  "ołówek", "pióro"};
  for (int t = 0; t < 12; ++t) {
    std::string missed;
    // Test t misses the last t + 1 words of the list. For t = 0 the index is 11, pióro alone; for
    // t = 11 it runs from 0 to 11, all twelve. Word i is thus in every test from t = 11 - i on,
    // which makes i + 1 tests.
    for (int w = 0; w <= t; ++w) missed += (missed.empty() ? "" : " ") + words[static_cast<std::size_t>(11 - t + w)];
    journal += row(t, t + 1, t % 10, missed);
  }
  // All five rows have minute 30, later than the twelve before them (minutes 0 to 11), so they are
  // last in time as well as in the journal. The words come out of alphabetical order, so the order
  // met cannot pass for the sorted one.
  for (const char* extra : {"żółw", "pszczoła", "ósmy", "mól", "łódź"}) journal += row(30, 13, 1, extra);
  const Report r = summarise(journal);
  ASSERT_EQ(r.groups.size(), 1u);
  // A reference into r, valid as long as r lives; the size checked just before makes the index
  // valid.
  const Figures& f = r.groups[0];
  EXPECT_EQ(f.taken, 17);
  ASSERT_EQ(f.last.size(), 10u);
  // The last ten of 17 rows are the eighth to the seventeenth: tests 8 to 12, then the five rows
  // of test 13.
  EXPECT_EQ(f.last.front().test, 8);
  EXPECT_EQ(f.last.back().test, 13);
  ASSERT_EQ(f.misspelt.size(), 15u);
  // Eleven words have counts from 12 down to 2 and fill places 0 to 10. That leaves four places
  // for the six words missed once, so pszczoła and żółw fall out.
  EXPECT_EQ(f.misspelt[0], (Misspelling{"pióro", 12}));
  EXPECT_EQ(f.misspelt[1], (Misspelling{"ołówek", 11}));
  EXPECT_EQ(f.misspelt[10], (Misspelling{"chór", 2}));
  // Of the six words missed once, the first four of the Polish alphabet: ł after l, ó after o.
  EXPECT_EQ(f.misspelt[11], (Misspelling{"bóbr", 1}));
  EXPECT_EQ(f.misspelt[12], (Misspelling{"łódź", 1}));
  EXPECT_EQ(f.misspelt[13], (Misspelling{"mól", 1}));
  EXPECT_EQ(f.misspelt[14], (Misspelling{"ósmy", 1}));
}

// Three tests with 5, 9 and 1 wrong of 10: the halves are the first test (50) and the third (10).
// Were the middle one counted in the first half, that would be 14 of 20, or 70. The overall rate
// keeps it: 15 of 30 is 50.
TEST(Report, LeavesTheMiddleTestOfAnOddCountOutOfTheHalves) {
  const std::string journal = row(0, 1, 5, "") + row(1, 2, 9, "") + row(2, 3, 1, "");
  // Copied out of the report rather than bound by reference, so the figures do not depend on how
  // long the returned object lives.
  const Figures f = summarise(journal).groups.at(0);
  EXPECT_DOUBLE_EQ(*f.firstHalf, 50.0);
  EXPECT_DOUBLE_EQ(*f.secondHalf, 10.0);
  EXPECT_DOUBLE_EQ(*f.wrongPer100, 50.0);
}

// The counts come from the words listed, not from the row's number of wrong letters: 3 wrong
// letters stand beside five words here. The letters Ó and Ż take two bytes in UTF-8, so folding
// single ASCII bytes would not join these forms.
TEST(Report, CountsWordsWithoutRegardToCase) {
  const std::string journal = row(0, 1, 3, "Ósemka ÓSEMKA ósemka Żółw żółw");
  const Figures f = summarise(journal).groups.at(0);
  // Shown as they stood in the text: of equally frequent forms the one met first.
  EXPECT_EQ(f.misspelt, (std::vector<Misspelling>{{"Ósemka", 3}, {"Żółw", 2}}));
}

// One row whose words are all forms of a single word, with the one entry expected from it.
struct FormCase {
  const char* name;
  std::string words;  // one test's words, in the order met
  // The form chosen for display with the count of all forms together: one hubert and two Hubert
  // give Hubert with 3, not 2.
  Misspelling shown;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class WordForm : public ::testing::TestWithParam<FormCase> {};

// The size is checked first because it is what shows that the forms were joined; the first entry
// alone could look right with a second one behind it.
TEST_P(WordForm, IsTheFormMetMostOftenOrFirst) {
  const Figures f = summarise(row(0, 1, 3, GetParam().words)).groups.at(0);
  ASSERT_EQ(f.misspelt.size(), 1u);
  EXPECT_EQ(f.misspelt[0], GetParam().shown);
}

// A capital is kept when no small form was met, so names stay as written. On a tie the form met
// first wins, whether it has the capital (ÉCOLE école) or not (żółw Żółw). One case holds all nine
// Polish capitals with diacritics, so a letter left out of the folding would split that word in
// two.
INSTANTIATE_TEST_SUITE_P(Table, WordForm,
                         ::testing::Values(FormCase{"CapitalKept", "Hubert", {"Hubert", 1}},
                                           FormCase{"MostOftenWins", "hubert Hubert Hubert", {"Hubert", 3}},
                                           FormCase{"SmallMostOften", "Góra góra góra", {"góra", 3}},
                                           FormCase{"TieToTheFirst", "żółw Żółw", {"żółw", 2}},
                                           FormCase{"PolishCapitals", "ŁÓDŹ łódź ŁÓDŹ", {"ŁÓDŹ", 3}},
                                           FormCase{"EveryPolishCapital", "ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż", {"ĄĆĘŁŃÓŚŹŻ", 2}},
                                           FormCase{"Latin1Capitals", "ÉCOLE école", {"ÉCOLE", 2}}),
                         [](const auto& c) { return std::string(c.param.name); });

// The two signs lie 0x20 apart in their second byte, just as a Latin-1 capital and its small
// letter do. Folding by adding 0x20 to the whole range would turn a×b into a÷b and report one word
// missed twice.
TEST(Report, FoldsOnlyLettersThatHaveASmallForm) {
  // × (C3 97) sits among the Latin-1 capitals and ÷ (C3 B7) among the small letters: no pair.
  const Figures f = summarise(row(0, 1, 3, "a×b a÷b")).groups.at(0);
  EXPECT_EQ(f.misspelt, (std::vector<Misspelling>{{"a×b", 1}, {"a÷b", 1}}));
}

// Equally missed words in Polish alphabetical order, whatever their letter case: the pairs that a
// byte order or a wrong alphabet puts the other way round.
struct OrderCase {
  // Each word is missed once, so the counts tie and the alphabet alone decides. In each case the
  // words are given in another order than the expected one, so a list left in the order met fails.
  const char* name;
  std::string words;               // each missed once, in this order
  std::vector<std::string> shown;  // as the report lists them
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class WordOrder : public ::testing::TestWithParam<OrderCase> {};

// Compares the words only, as a whole list, so a missing or doubled word fails as well as a
// swapped pair.
TEST_P(WordOrder, FollowsThePolishAlphabet) {
  const Figures f = summarise(row(0, 1, 3, GetParam().words)).groups.at(0);
  std::vector<std::string> shown;
  for (const Misspelling& m : f.misspelt) shown.push_back(m.word);
  EXPECT_EQ(shown, GetParam().shown);
}

// The pairs catch different mistakes. Stripping the accents would put źle before zły, as e comes
// before y; sorting by bytes would put ósmy after pszczoła, as ó begins with a byte above every
// ASCII letter. The alphabet ends in z, ź, ż, so maźę comes before mażę.
INSTANTIATE_TEST_SUITE_P(Table, WordOrder,
                         ::testing::Values(OrderCase{"ZiBeforeZet", "żaba źrebak", {"źrebak", "żaba"}},
                                           OrderCase{"ZetAfterZiInside", "mażę maźę", {"maźę", "mażę"}},
                                           OrderCase{"ZiAfterPlainZ", "źle zły", {"zły", "źle"}},
                                           OrderCase{"CapitalsTooZi", "Żubr Źdźbło", {"Źdźbło", "Żubr"}},
                                           OrderCase{"OAcuteAfterO", "ósmy osa pszczoła", {"osa", "ósmy", "pszczoła"}},
                                           OrderCase{"LStrokeAfterL", "łza lis", {"lis", "łza"}}),
                         [](const auto& c) { return std::string(c.param.name); });

// Both tests have 10 gaps but none filled, so a rate would divide by zero. It is left without a
// value instead of being 0, which would read as a faultless result. The journal has no header, and
// the rows are read all the same.
TEST(Report, HasNoRateWhereNoGapWasAnswered) {
  const std::string journal =
      "2024-05-06T10:00:00+02:00,ala,u/ó,1,10,0,0,0,przerwany,3,\r\n"
      "2024-05-06T10:01:00+02:00,ala,u/ó,1,10,0,0,1,rozwiązanie,4,\r\n";
  const Figures f = summarise(journal).groups.at(0);
  EXPECT_FALSE(f.wrongPer100.has_value());
  EXPECT_FALSE(f.firstHalf.has_value());
  // This one divides by the number of tests, 1 hint in 2 tests, so it exists even when no gap was
  // filled.
  EXPECT_DOUBLE_EQ(f.hintsPerTest, 0.5);
  std::ostringstream text;
  writeText(summarise(journal), "WYNIKI.CSV", text);
  EXPECT_NE(text.str().find("  Błędne litery na 100 luk: brak luk\n"), std::string::npos) << text.str();
  // Two tests are enough for two halves, so the reason given is the lack of filled gaps, not the
  // text about too few tests that a single test gets.
  EXPECT_NE(text.str().find("  Zmiana od pierwszej do drugiej połowy testów: brak luk do porównania\n"),
            std::string::npos)
      << text.str();
}

// A folder without a journal is a normal state, hence exit code 0. The message changes streams
// with the format: in the output for the text, on the error stream for --csv, where the output
// must hold nothing but a table. The second run also puts the option after the folder.
TEST_F(ReportOfAFolder, WithoutAJournalSaysSoAndSucceeds) {
  ASSERT_EQ(run({dir.string()}), 0);
  EXPECT_EQ(out.str(), "There is no results journal (WYNIKI.CSV) in the folder " + dir.string() + " yet.\n");
  EXPECT_EQ(err.str(), "");
  ASSERT_EQ(run({dir.string(), "--csv"}), 0);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "There is no results journal (WYNIKI.CSV) in the folder " + dir.string() + " yet.\n");
}

// A journal that exists but has no rows keeps the report's heading, unlike a missing one, and the
// header is not reported as a skipped line.
TEST_F(ReportOfAFolder, OfAJournalWithOnlyItsHeaderSaysThereIsNoResultYet) {
  write("WYNIKI.CSV", kHeader + "\r\n");
  ASSERT_EQ(run({dir.string()}), 0);
  EXPECT_EQ(out.str(), "Wyniki testów z dziennika " + (dir / "WYNIKI.CSV").string() +
                           "\n\nDziennik nie zawiera jeszcze żadnego wyniku.\n");
}

// The folder holds only the small-letter name. The journal also starts directly with a row,
// without a header.
TEST_F(ReportOfAFolder, FindsTheJournalInAnotherLetterCase) {
  write("wyniki.csv", "2024-05-06T10:00:00+02:00,ala,u/ó,1,10,10,4,0,ukończony,60,góra\r\n");
  ASSERT_EQ(run({dir.string()}), 0);
  EXPECT_NE(out.str().find("    góra: 1\n"), std::string::npos) << out.str();
}

// The current folder belongs to the whole process, so it is changed only around the one call.
TEST_F(ReportOfAFolder, ReadsTheCurrentFolderWhenNoneIsGiven) {
  write("WYNIKI.CSV", "2024-05-06T10:00:00+02:00,ola,ch/h,2,6,6,1,0,ukończony,20,herbata\r\n");
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  const int code = run({});
  // Put back before the ASSERT, which would leave the test at once on failure and let the later
  // tests start in a folder that TearDown has removed.
  fs::current_path(before);
  ASSERT_EQ(code, 0);
  // The 49 are bytes, not characters: ó and ż take two each. Change the expected text and this
  // length has to follow. The journal's path is shown relative, with ./ in front.
  EXPECT_EQ(out.str().substr(0, 49), "Wyniki testów z dziennika ./WYNIKI.CSV\n\nUżytkow");
  EXPECT_NE(out.str().find("    herbata: 1\n"), std::string::npos) << out.str();
}

struct BadCase {
  const char* name;
  std::vector<std::string> args;  // "DIR" stands for the test's folder
  // 2 for a command line that makes no sense, 1 for a folder that cannot be used.
  int code;
  // Only the start of the message is compared, so a case may give just the part that matters to
  // it.
  std::string errStart;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class ReportRefuses : public ReportOfAFolder, public ::testing::WithParamInterface<BadCase> {};

// A refusal leaves standard output empty, so whoever redirects it never gets the message in place
// of a report.
TEST_P(ReportRefuses, WithAMessageAndItsExitCode) {
  const BadCase& c = GetParam();
  // Made for the case with two folders: as both exist, the refusal can only come from there being
  // two.
  fs::create_directory(dir / "folder");
  std::ofstream(dir / "plik") << "x";
  std::vector<std::string> args;
  // Replaces the three letters and keeps what follows: DIR/plik becomes the path of plik in the
  // test's folder. For DIR alone substr(3) is the empty string, which is allowed at exactly the
  // end.
  for (const std::string& a : c.args) args.push_back(a.starts_with("DIR") ? dir.string() + a.substr(3) : a);
  EXPECT_EQ(run(args), c.code);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str().substr(0, c.errStart.size()), c.errStart) << err.str();
}

// The first case alone spells out the usage text after the message. The last two share a short
// prefix that does not say which reason was given; NamesTheFolderThatIsNone compares those
// messages in full.
INSTANTIATE_TEST_SUITE_P(
    Table, ReportRefuses,
    ::testing::Values(
        BadCase{"UnknownOption",
                {"--pdf"},
                2,
                "leksotron --wyniki: unknown option '--pdf'\n"
                "usage: leksotron --wyniki [--csv[=podsumowanie|=wyniki|=wyrazy] | --html] [-o FILE] [FOLDER]\n"
                "       leksotron --wyniki --xlsx FILE [FOLDER]\n"},
        BadCase{"UnknownTable", {"--csv=wszystko"}, 2, "leksotron --wyniki: unknown option '--csv=wszystko'\n"},
        BadCase{"TwoWriters", {"--csv", "--html"}, 2, "leksotron --wyniki: give at most one of the options"},
        BadCase{"WorkbookWithoutFile", {"--xlsx"}, 2, "leksotron --wyniki: a file name must follow --xlsx\n"},
        BadCase{"OutputWithoutFile", {"--html", "-o"}, 2, "leksotron --wyniki: a file name must follow -o\n"},
        BadCase{"TwoFolders", {"DIR", "DIR/folder"}, 2, "leksotron --wyniki: only one folder at a time\n"},
        BadCase{"NoSuchFolder", {"DIR/brak"}, 1, "leksotron --wyniki: "},
        BadCase{"AFileForAFolder", {"DIR/plik"}, 1, "leksotron --wyniki: "}),
    [](const auto& c) { return std::string(c.param.name); });

// The page and the workbook go to the file named; one that cannot be written is an error with its
// reason and exit code 1, and nothing is written to standard output.
struct OutputCase {
  const char* name;
  std::vector<std::string> options;  // before the folder; "OUT" stands for the file
  // Enough to tell the formats apart. A workbook is a ZIP archive, so it begins with the signature
  // PK 03 04.
  std::string startsWith;            // the file's first bytes
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class ReportOutput : public ReportOfAFolder, public ::testing::WithParamInterface<OutputCase> {
 protected:
  // Replaces an option only when it is exactly OUT, then adds the folder last, so one table of
  // options serves for a file that can be written and for one that cannot.
  std::vector<std::string> args(const fs::path& file) const {
    std::vector<std::string> a;
    for (const std::string& o : GetParam().options) a.push_back(o == "OUT" ? file.string() : o);
    a.push_back(dir.string());
    return a;
  }
};

// With a file named, standard output must stay empty even for the text report, which goes there
// otherwise.
TEST_P(ReportOutput, GoesToTheFileNamed) {
  write("WYNIKI.CSV", "2024-05-06T10:00:00+02:00,ala,u/ó,1,10,10,4,0,ukończony,60,góra\r\n");
  ASSERT_EQ(run(args(dir / "wynik")), 0) << err.str();
  EXPECT_EQ(out.str(), "");
  std::ifstream in(dir / "wynik", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(bytes.starts_with(GetParam().startsWith)) << bytes.substr(0, 40);
}

TEST_P(ReportOutput, ThatCannotBeWrittenIsAnError) {
  write("WYNIKI.CSV", "2024-05-06T10:00:00+02:00,ala,u/ó,1,10,10,4,0,ukończony,60,góra\r\n");
  // The folder brak is never made, so the file cannot be created. The journal beside it is valid,
  // which leaves the output as the only cause of the error.
  const fs::path nowhere = dir / "brak" / "wynik";
  EXPECT_EQ(run(args(nowhere)), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_TRUE(err.str().starts_with("leksotron --wyniki: cannot write " + nowhere.string() + ": ")) << err.str();
  EXPECT_FALSE(fs::exists(nowhere));
}

// The workbook takes its file name straight after --xlsx, the other formats after -o.
INSTANTIATE_TEST_SUITE_P(Table, ReportOutput,
                         ::testing::Values(OutputCase{"Page", {"--html", "-o", "OUT"}, "<!DOCTYPE html>\n"},
                                           OutputCase{
                                               "Table", {"--csv=wyrazy", "-o", "OUT"}, "użytkownik,rodzaj,wyraz"},
                                           OutputCase{"Text", {"-o", "OUT"}, "Wyniki testów z dziennika "},
                                           OutputCase{"Workbook", {"--xlsx", "OUT"}, "PK\x03\x04"}),
                         [](const auto& c) { return std::string(c.param.name); });

// An output file in a class folder, where pupils may have put links: another user's link is refused
// and what it points at stays as it was; the user's own link is followed; an existing file is
// replaced whole under its name, so that a second name of it elsewhere keeps the old bytes.
class ReportOutputInAClassFolder : public ReportOfAFolder, public ::testing::WithParamInterface<OutputCase> {
 protected:
  void SetUp() override {
    // First, because it makes the folder that everything below is put into.
    ReportOfAFolder::SetUp();
    write("WYNIKI.CSV", "2024-05-06T10:00:00+02:00,ala,u/ó,1,10,10,4,0,ukończony,60,góra\r\n");
    fs::create_directory(dir / "klasa");
    // Set apart from the creation, whose mode the umask would cut down. Everyone may add files
    // here, but the sticky bit lets only a file's owner, the folder's owner or root rename or
    // remove it, as in /tmp.
    fs::permissions(dir / "klasa", fs::perms::all | fs::perms::sticky_bit);
    // Lies outside klasa and serves as the target of the links, so a test can see whether a write
    // went through one.
    write("sekret", "sekret nauczyciela\n");
  }
  std::vector<std::string> args() const {
    std::vector<std::string> a;
    for (const std::string& o : GetParam().options) a.push_back(o == "OUT" ? (dir / "klasa" / "wynik").string() : o);
    a.push_back(dir.string());
    return a;
  }
  // The whole file in binary; a file that cannot be opened gives an empty string, which differs
  // from every text expected here.
  std::string read(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST_P(ReportOutputInAClassFolder, RefusesAnotherUsersLink) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user (lchown) needs root";
  fs::create_symlink(dir / "sekret", dir / "klasa" / "wynik");
  // lchown changes the owner of the link itself, where chown would follow it and change sekret.
  // The id only has to differ from that of the user running the test.
  ASSERT_EQ(::lchown((dir / "klasa" / "wynik").c_str(), 54321, 54321), 0);
  // The test runs as root, so file permissions would not have stopped the write: the refusal has
  // to come from a check of the link's owner.
  EXPECT_EQ(run(args()), 1);
  EXPECT_EQ(err.str(), "leksotron --wyniki: cannot write " + (dir / "klasa" / "wynik").string() +
                           ": it is a symbolic link of another user\n");
  EXPECT_EQ(read(dir / "sekret"), "sekret nauczyciela\n");
  EXPECT_TRUE(fs::is_symlink(dir / "klasa" / "wynik"));
}

// The link stays a link and its target gets the report. Replacing the name in klasa would instead
// leave a plain file there and sekret unchanged.
TEST_P(ReportOutputInAClassFolder, FollowsTheUsersOwnLink) {
  fs::create_symlink(dir / "sekret", dir / "klasa" / "wynik");
  ASSERT_EQ(run(args()), 0) << err.str();
  EXPECT_TRUE(read(dir / "sekret").starts_with(GetParam().startsWith));
  EXPECT_TRUE(fs::is_symlink(dir / "klasa" / "wynik"));
}

TEST_P(ReportOutputInAClassFolder, ReplacesAnExistingFileWhole) {
  write("klasa/wynik", "stary\n");
  // Both names now lead to the same file. Writing into it in place would change what drugie-imie
  // shows; putting a new file under the name wynik leaves the old bytes to the other name.
  fs::create_hard_link(dir / "klasa" / "wynik", dir / "drugie-imie");
  ASSERT_EQ(run(args()), 0) << err.str();
  EXPECT_TRUE(read(dir / "klasa" / "wynik").starts_with(GetParam().startsWith));
  EXPECT_EQ(read(dir / "drugie-imie"), "stary\n");
  for (const auto& e : fs::directory_iterator(dir / "klasa"))  // no temporary file is left
    EXPECT_EQ(e.path().filename(), "wynik");
}

INSTANTIATE_TEST_SUITE_P(Table, ReportOutputInAClassFolder,
                         ::testing::Values(OutputCase{"Page", {"--html", "-o", "OUT"}, "<!DOCTYPE html>\n"},
                                           OutputCase{"Table", {"--csv", "-o", "OUT"}, "użytkownik,rodzaj,testy"},
                                           OutputCase{"Workbook", {"--xlsx", "OUT"}, "PK\x03\x04"}),
                         [](const auto& c) { return std::string(c.param.name); });

// Two different reasons for the same exit code: the path exists but is a file, or it does not
// exist at all.
TEST_F(ReportOfAFolder, NamesTheFolderThatIsNone) {
  std::ofstream(dir / "plik") << "x";
  EXPECT_EQ(run({(dir / "plik").string()}), 1);
  EXPECT_EQ(err.str(), "leksotron --wyniki: " + (dir / "plik").string() + ": it is not a folder\n");
  EXPECT_EQ(run({(dir / "brak").string()}), 1);
  EXPECT_EQ(err.str(), "leksotron --wyniki: " + (dir / "brak").string() + ": no such file or folder\n");
}

// Not the same as having no journal, which succeeds: here the name is found but cannot be read as
// a file, so the exit code is 1.
TEST_F(ReportOfAFolder, AJournalThatIsAFolderCannotBeRead) {
  fs::create_directory(dir / "WYNIKI.CSV");
  EXPECT_EQ(run({dir.string()}), 1);
  EXPECT_EQ(err.str(),
            "leksotron --wyniki: cannot read " + (dir / "WYNIKI.CSV").string() + ": it is not a regular file\n");
}

TEST_F(ReportOfAFolder, AJournalWithoutReadPermissionCannotBeRead) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its permissions";
  write("WYNIKI.CSV", kHeader + "\r\n");
  // Leaves the owner write access only. TearDown can still delete the file, since that depends on
  // the folder's permissions and not on the file's.
  fs::permissions(dir / "WYNIKI.CSV", fs::perms::owner_write);
  EXPECT_EQ(run({dir.string()}), 1);
  EXPECT_EQ(err.str(), "leksotron --wyniki: cannot read " + (dir / "WYNIKI.CSV").string() + ": permission denied\n");
}

struct PluralCase {
  long long n;
  std::string form;
};

// The form goes by the last two digits: 1 alone takes wiersz, a last digit of 2 to 4 takes wiersze
// unless the number ends in 12 to 14, and the other numbers here take wierszy. So 22 gives
// wiersze, but 112, ending in 12, gives wierszy.
class Plural : public ::testing::TestWithParam<PluralCase> {};

TEST_P(Plural, FollowsThePolishRule) {
  EXPECT_EQ(pluralForm(GetParam().n, "wiersz", "wiersze", "wierszy"), GetParam().form);
}

// The test's name is built from the number, so a number may stand here once only, and a negative
// one would put a minus sign into the name, which GoogleTest does not allow.
INSTANTIATE_TEST_SUITE_P(Table, Plural,
                         ::testing::Values(PluralCase{1, "wiersz"}, PluralCase{2, "wiersze"}, PluralCase{4, "wiersze"},
                                           PluralCase{5, "wierszy"}, PluralCase{11, "wierszy"},
                                           PluralCase{12, "wierszy"}, PluralCase{14, "wierszy"},
                                           PluralCase{22, "wiersze"}, PluralCase{25, "wierszy"},
                                           PluralCase{112, "wierszy"}, PluralCase{0, "wierszy"}),
                         [](const auto& c) { return "N" + std::to_string(c.param.n); });

// The chart of a pupil, as the page draws it: the coordinates of its line of each kind and the dates
// under its time axis.
struct Chart {
  std::vector<std::vector<double>> lineXs;  // per kind drawn, the x of each point in the order joined
  std::vector<std::string> dates;           // the axis labels, left to right
};

// Writes the page for a journal and reads the chart back out of its SVG text by pattern. It
// depends on the exact markup: a change in the order of the attributes or in the stroke width
// leaves lineXs empty, and the tests then fail on the sizes.
Chart chartOf(const std::string& journal) {
  std::ostringstream page;
  writeHtml(summarise(journal), "WYNIKI.CSV", page);
  const std::string html = page.str();
  const std::size_t start = html.find("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\"");
  // EXPECT, because an ASSERT returns without a value and cannot be used in a function that
  // returns one. Without a chart the search text is empty and an empty Chart comes back.
  EXPECT_NE(start, std::string::npos) << html;
  const std::string svg = start == std::string::npos ? "" : html.substr(start, html.find("</svg>", start) - start);
  Chart c;
  // A line drawn with another stroke width or with a fill is passed over. The captured group is
  // the list of points, x,y pairs separated by spaces.
  const std::regex line("<polyline fill=\"none\" stroke=\"[^\"]*\" stroke-width=\"1.5\" points=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), line); it != std::sregex_iterator(); ++it) {
    std::vector<double> xs;
    std::istringstream points((*it)[1].str());
    // Keeps what stands before the comma: the point 12.5,30 gives 12.5.
    for (std::string point; points >> point;) xs.push_back(std::stod(point.substr(0, point.find(','))));
    c.lineXs.push_back(xs);
  }
  // Takes a text only if it is nothing but a date, two digits, two digits and four with points
  // between, so other labels of the chart are left out.
  const std::regex date(">([0-9]{2}\\.[0-9]{2}\\.[0-9]{4})</text>");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), date); it != std::sregex_iterator(); ++it)
    c.dates.push_back((*it)[1].str());
  return c;
}

// The time comes without its offset, which is added here. The wrong letters run through 0 to 4
// with the test number, so the points do not all lie at one height.
std::string rowAt(std::string_view time, int test) {
  return std::string(time) + "+01:00,ala,u/ó," + std::to_string(test) + ",10,10," + std::to_string(test % 5) +
         ",0,ukończony,60,góra\r\n";
}

struct AxisCase {
  const char* name;
  // Local times without an offset, as rowAt expects them.
  std::vector<std::string> times;  // of the rows, in the order of the journal
  const char* first;               // the first and the last date under the axis
  const char* last;
};

void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.name; }

class ChartAxis : public ::testing::TestWithParam<AxisCase> {};

// A date under the axis is said once, and the axis spans the days of the tests.
TEST_P(ChartAxis, DatesEachTickOnceFromTheFirstDayToTheLast) {
  std::string journal = kHeader + "\r\n";
  int test = 1;
  for (const std::string& t : GetParam().times) journal += rowAt(t, test++);
  const Chart c = chartOf(journal);
  // Must come before front and back, which are undefined on an empty vector.
  ASSERT_GE(c.dates.size(), 2U);
  EXPECT_EQ(c.dates.front(), GetParam().first);
  EXPECT_EQ(c.dates.back(), GetParam().last);
  // Comparing neighbours is enough on an axis that runs forward: a date said twice would stand
  // side by side.
  for (std::size_t i = 1; i < c.dates.size(); ++i) EXPECT_NE(c.dates[i - 1], c.dates[i]) << "tick " << i;
}

// In the four short cases the axis ends with the day after the last test, so a single morning
// still has two different dates, and 20 minutes over midnight reach from 06.05 to 08.05. Over the
// month the last label is the day of the last test itself.
INSTANTIATE_TEST_SUITE_P(
    Table, ChartAxis,
    ::testing::Values(
        AxisCase{"OneTest", {"2024-05-06T09:10:00"}, "06.05.2024", "07.05.2024"},
        AxisCase{"OneMorning", {"2024-05-06T09:10:00", "2024-05-06T09:40:00"}, "06.05.2024", "07.05.2024"},
        AxisCase{"TwoDays", {"2024-05-06T09:10:00", "2024-05-07T11:00:00"}, "06.05.2024", "08.05.2024"},
        AxisCase{"OverMidnight", {"2024-05-06T23:50:00", "2024-05-07T00:10:00"}, "06.05.2024", "08.05.2024"},
        AxisCase{"AMonth", {"2024-05-03T09:00:00", "2024-05-31T09:00:00"}, "03.05.2024", "31.05.2024"}),
    [](const auto& c) { return std::string(c.param.name); });

// Rows written by machines whose clocks disagreed, or journals put together by hand, are not in time
// order: the line joins the tests in the order of time, never going back along the axis.
TEST(Chart, JoinsTheTestsInTheOrderOfTime) {
  // The days come as 20, 6, 13, 27. Joined as they stand, the line would go back at its second
  // point.
  const Chart c = chartOf(kHeader + "\r\n" + rowAt("2024-05-20T09:00:00", 1) + rowAt("2024-05-06T09:00:00", 2) +
                          rowAt("2024-05-13T09:00:00", 3) + rowAt("2024-05-27T09:00:00", 4));
  ASSERT_EQ(c.lineXs.size(), 1U);
  ASSERT_EQ(c.lineXs[0].size(), 4U);
  // Equal neighbours are allowed; only a step to the left fails.
  for (std::size_t i = 1; i < c.lineXs[0].size(); ++i) EXPECT_LE(c.lineXs[0][i - 1], c.lineXs[0][i]) << "point " << i;
}

// The teacher reads the report in a terminal of 80 columns, the trainer's own size: apart from the
// lines that name a file, a user or a word, no line is wider, whatever the figures.
TEST(TextReport, FitsATerminalOfEightyColumns) {
  // Wide values in every column: four-digit test numbers, three-digit gaps, letters and hints,
  // five-digit seconds, and rozwiązanie, the longest of the results used in these tests.
  const std::string journal = kHeader + "\r\n" +
                              "2024-05-06T10:30:00+02:00,ala,rz/ż,9999,200,200,200,200,rozwiązanie,86399,może\r\n" +
                              "2024-05-07T10:30:00+02:00,ala,rz/ż,9998,200,200,0,200,przerwany,86399,\r\n" +
                              "2024-05-08T10:30:00+02:00,ala,rz/ż,9997,200,200,200,0,ukończony,86399,\r\n";
  std::ostringstream text;
  writeText(summarise(journal), "WYNIKI.CSV", text);
  std::istringstream lines(text.str());
  int checked = 0;
  for (std::string line; std::getline(lines, line);) {
    // These two lines hold a path and a user's name, whose length the report does not choose.
    if (line.starts_with("Wyniki testów z dziennika") || line.starts_with("Użytkownik:")) continue;
    std::size_t characters = 0;
    // Counts characters in UTF-8: the bytes that continue a character have the form 10xxxxxx and
    // add 0, the others add 1. The word błędy is 7 bytes but 5 characters.
    for (char c : line) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    EXPECT_LE(characters, 80U) << line;
    ++checked;
  }
  // An empty or very short report would pass the loop without testing anything; this makes sure
  // that the table was there to be measured.
  EXPECT_GT(checked, 10);
}

// Pupils come as in the class register: Polish alphabetical order, capitals or not.
TEST(Report, ListsThePupilsInPolishAlphabeticalOrder) {
  std::string journal = kHeader + "\r\n";
  // Given out of order, with capitals and small letters mixed. Sorted by bytes, the capitals would
  // come first and Ćwik and łukasz last, after Zosia. Ala and ala stay two users: letter case is
  // ignored for their place, not for who they are.
  for (const char* user : {"Zosia", "łukasz", "ania", "Bartek", "Ćwik", "lena", "Ala", "ala", "celina"})
    journal += std::string("2024-05-06T10:00:00+02:00,") + user + ",u/ó,1,10,10,1,0,ukończony,60,góra\r\n";
  std::vector<std::string> users;
  for (const Figures& f : summarise(journal).groups) users.push_back(f.user);
  EXPECT_EQ(users,
            (std::vector<std::string>{"Ala", "ala", "ania", "Bartek", "celina", "Ćwik", "lena", "łukasz", "Zosia"}));
}

}  // namespace
}  // namespace lk::report
