// Trainers of one class folder writing the journal at the same moment: real processes running the
// whole program, each taking a hundred tests. Every row must stand whole on its own line, the header
// first, and no row may be lost.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "journal/Row.h"
#include "support/ClassFolder.h"

namespace lk {
namespace {

constexpr int kTrainers = 3;
constexpr int kTestsEach = 100;

// Thirty words, each with one letter of u/ó: thirty gaps.
const std::vector<std::string> kLines = {"góra król wóz stół mól bób", "lód nóż róg sól dół wół",
                                         "kura mur but duch ul sum", "Ósemka Ula Urban żuk tłum pług",
                                         "pióro ołówek łódka córka górka Józek"};
constexpr int kGaps = 30;

const std::string kHeader =
    "czas,użytkownik,rodzaj,test,luki,uzupełnione,błędne litery,podpowiedzi,wynik,sekundy,wyrazy z błędami";

class TrainersAtOnce : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.made());
    folder.fillWithOneTest(kLines);
  }
  test::ClassFolder folder{"lk-journal-class"};
};

TEST_P(TrainersAtOnce, WriteEveryRowWholeAndNeverMixed) {
  const bool journalExists = GetParam();
  const std::string earlier = "2024-05-06T10:00:00+02:00,ala,u/ó,1,30,2,0,0,przerwany,3,\r\n";
  if (journalExists) folder.write("WYNIKI.CSV", kHeader + "\r\n" + earlier);

  std::vector<std::string> users;
  for (int i = 1; i <= kTrainers; ++i) users.push_back("uczen" + std::to_string(i));
  test::runAtOnce(LK_JOURNAL_DRIVER, folder.path(), users, kTestsEach, kGaps);
  if (HasFatalFailure()) return;

  std::string words;
  for (const std::string& line : kLines) words += (words.empty() ? "" : " ") + line;
  const std::string journal = folder.read("WYNIKI.CSV");
  ASSERT_TRUE(journal.starts_with(kHeader + "\r\n")) << journal.substr(0, 300);
  const auto lines = test::crlfLines(journal);
  ASSERT_TRUE(lines) << "the journal ends inside a line";
  std::map<std::string, int> rows;
  std::size_t lineNumber = 0;
  for (const std::string& line : *lines) {
    ++lineNumber;
    // A second header may stand where two trainers made the file at the very same moment.
    if (line == kHeader) continue;
    if (journalExists && lineNumber == 2) {
      EXPECT_EQ(line + "\r\n", earlier);
      continue;
    }
    const std::optional<journal::Row> row = journal::parseRow(line);
    ASSERT_TRUE(row.has_value()) << "line " << lineNumber << " is no row: " << line;
    EXPECT_EQ(row->kind, "u/ó");
    EXPECT_EQ(row->test, 1);
    EXPECT_EQ(row->gaps, kGaps);
    EXPECT_EQ(row->answered, kGaps);
    EXPECT_EQ(row->wrong, kGaps);
    EXPECT_EQ(row->outcome, journal::Outcome::Finished);
    std::string rowWords;
    for (const std::string& w : row->words) rowWords += (rowWords.empty() ? "" : " ") + w;
    EXPECT_EQ(rowWords, words) << "line " << lineNumber;
    ++rows[row->user];
  }
  EXPECT_EQ(rows, (std::map<std::string, int>{{"uczen1", kTestsEach}, {"uczen2", kTestsEach}, {"uczen3", kTestsEach}}));
}

INSTANTIATE_TEST_SUITE_P(Journal, TrainersAtOnce, ::testing::Bool(),
                         [](const auto& c) { return c.param ? std::string("Existing") : std::string("New"); });

}  // namespace
}  // namespace lk
