// The review log's part of `leksotron --wyniki`: per pupil the items due today, the items learnt and
// the words most often missed that are not learnt, after the results; names and words shown, never
// sent to the terminal as control sequences.
#include "report/Report.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "report/ReviewPart.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

const std::string kJournal =
    "czas,użytkownik,rodzaj,test,luki,uzupełnione,błędne litery,podpowiedzi,wynik,sekundy,wyrazy z błędami\r\n"
    "2020-01-01T10:00:00+01:00,ola,u/ó,1,4,4,2,0,ukończony,30,góra król\r\n";
const std::string kHeader = "czas,użytkownik,zdarzenie,rodzaj,wyraz,wiersz,ocena\r\n";

// Today's local date as the rows write it, read from the C library here.
std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
  return buf;
}

class ReviewReport : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "lk-review-report-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    write("WYNIKI.CSV", kJournal);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string report() {
    std::ostringstream out, err;
    EXPECT_EQ(report::printReport({dir.string()}, out, err), 0);
    EXPECT_EQ(err.str(), "");
    return out.str();
  }
  fs::path dir;
};

TEST_F(ReviewReport, GivesEveryPupilTheirDueLearntAndMostMissedWords) {
  const std::string t = today() + "T08:00:00+01:00";
  write("POWTORKA.CSV", kHeader +
                            // ola: «król» missed twice and «góra» once today, both due.
                            t + ",ola,test,u/ó,góra,x,źle\r\n" + t + ",ola,test,u/ó,król,x,źle\r\n" + t +
                            ",ola,powtórka,u/ó,król,x,źle\r\n" +
                            // jan: «rzeka» reviewed Easy right after its miss: due tomorrow, not learnt.
                            t + ",jan,test,rz/ż,rzeka,x,źle\r\n" + t + ",jan,powtórka,rz/ż,rzeka,x,łatwo\r\n" +
                            "2000-01-01T08:00:00+01:00,ala,test,ch/h,chata,x,źle\r\n" + "to nie jest wiersz\r\n");
  const std::string out = report();
  const std::size_t at = out.find("\nPowtórka błędów (POWTORKA.CSV)\n");
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.substr(at),
            "\nPowtórka błędów (POWTORKA.CSV)\n"
            "  ola: do powtórki dziś 2, opanowane 0 z 2\n"
            "    najczęściej mylone: król (2), góra (1)\n"
            "  jan: do powtórki dziś 0, opanowane 0 z 1\n"
            "    najczęściej mylone: rzeka (1)\n"
            "  ala: do powtórki dziś 1, opanowane 0 z 1\n"
            "    najczęściej mylone: chata (1)\n"
            "  Pominięto uszkodzone wiersze: 1.\n");
}

TEST_F(ReviewReport, CountsAnIntervalOfTwentyOneDaysOrMoreAsLearnt) {
  write("POWTORKA.CSV", kHeader + "2020-01-01T08:00:00+01:00,jan,test,rz/ż,rzeka,x,źle\r\n" +
                            "2020-01-01T08:05:00+01:00,jan,powtórka,rz/ż,rzeka,x,łatwo\r\n" +
                            "2020-01-02T08:00:00+01:00,jan,powtórka,rz/ż,rzeka,x,łatwo\r\n" +
                            "2020-01-06T08:00:00+01:00,jan,powtórka,rz/ż,rzeka,x,łatwo\r\n");
  // Due again since 2020-02-05, and learnt all the same: the interval was 30 days.
  EXPECT_TRUE(report().ends_with("  jan: do powtórki dziś 1, opanowane 1 z 1\n"));
}

TEST_F(ReviewReport, ShowsControlCharactersOfNamesAndWordsVisibly) {
  write("POWTORKA.CSV",
        kHeader + "2020-01-01T08:00:00+01:00,\"ola\x1b]0;pwned\x07\x1b[2J\",test,u/ó,góra\xe2\x80\xae,x,źle\r\n");
  const std::string out = report();
  EXPECT_NE(out.find("  ola\\x1b]0;pwned\\x07\\x1b[2J: do powtórki dziś 1, opanowane 0 z 1\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("góra\\u202e (1)"), std::string::npos) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

TEST_F(ReviewReport, AFolderWithoutAReviewLogShowsOnlyTheResults) {
  EXPECT_EQ(report().find("Powtórka"), std::string::npos);
}

// Pupils who have only reviewed (their results journal removed, say) still see their review.
TEST_F(ReviewReport, AFolderWithAReviewLogButNoJournalStillShowsTheReview) {
  fs::remove(dir / "WYNIKI.CSV");
  write("POWTORKA.CSV", kHeader + today() + "T08:00:00+01:00,ola,test,u/ó,góra,x,źle\r\n");
  const std::string out = report();
  EXPECT_NE(out.find("WYNIKI.CSV"), std::string::npos) << out;
  EXPECT_NE(out.find("  ola: do powtórki dziś 1, opanowane 0 z 1\n"), std::string::npos) << out;
}

}  // namespace
// What was left out of a bounded summary is said.
TEST(ReviewSummaryText, SaysWhatWasLeftOut) {
  review::ReviewSummary s;
  s.pupils.push_back({"ola", 3, 3, 0, {{"góra", 2}, {"król", 1}, {"wóz", 1}}});
  s.leftOut = 2;
  std::ostringstream out;
  report::writeSummary(s, out);
  EXPECT_EQ(out.str(),
            "\nPowtórka błędów (POWTORKA.CSV)\n"
            "  ola: do powtórki dziś 3, opanowane 0 z 3\n"
            "    najczęściej mylone: góra (2), król (1), wóz (1)\n"
            "  Pominięto wiersze rzadkich wyrazów (za dużo wyrazów): 2.\n");
}

}  // namespace lk
