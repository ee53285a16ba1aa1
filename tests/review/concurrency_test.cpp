// Two pupils of one class folder taking tests and reviews at the same moment: real processes running
// the whole program. Every review row stands whole on its own line, one header first, none lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "review/Log.h"
#include "support/ClassFolder.h"

namespace lk {
namespace {

constexpr int kPupils = 2;
constexpr int kRounds = 100;
// Twelve words, each with one letter of u/ó.
const std::vector<std::string> kLines = {"góra król wóz stół mól bób", "lód nóż róg sól dół wół"};
constexpr int kGaps = 12;

TEST(PupilsAtOnce, WriteEveryReviewRowWholeAndNeverMixed) {
  test::ClassFolder folder("lk-review-class");
  ASSERT_TRUE(folder.made());
  folder.fillWithOneTest(kLines);
  std::vector<std::string> users;
  for (int i = 1; i <= kPupils; ++i) users.push_back("uczen" + std::to_string(i));
  test::runAtOnce(LK_REVIEW_DRIVER, folder.path(), users, kRounds, kGaps);
  if (HasFatalFailure()) return;

  const std::string log = folder.read("POWTORKA.CSV");
  const std::string header = "czas,użytkownik,zdarzenie,rodzaj,wyraz,wiersz,ocena";
  ASSERT_TRUE(log.starts_with(header + "\r\n")) << log.substr(0, 300);
  const auto lines = test::crlfLines(log);
  ASSERT_TRUE(lines) << "the log ends inside a line";
  // Per pupil and event, how often each word came.
  std::map<std::string, int> rows;
  std::vector<std::string> fields;
  std::size_t lineNumber = 0;
  for (const std::string& line : *lines) {
    ++lineNumber;
    if (line == header) continue;  // two trainers may have made the file at the same moment
    // A trainer that looked at the end of the file while another's row was half copied in starts its
    // own row on a new line: an empty line, which no reader counts.
    if (line.empty()) continue;
    const std::optional<review::LogRow> row = review::parseLogRow(line, fields);
    ASSERT_TRUE(row.has_value()) << "line " << lineNumber << " is no row: " << line;
    EXPECT_EQ(row->rating, review::Rating::Again);
    EXPECT_NE(std::find(kLines.begin(), kLines.end(), row->line), kLines.end()) << line;
    ++rows[row->user + " " + std::string(review::eventText(row->event)) + " " + row->word];
  }
  std::map<std::string, int> expected;
  for (int i = 1; i <= kPupils; ++i)
    for (const std::string& l : kLines)
      for (std::size_t b = 0, e = 0; b < l.size(); b = e + 1) {
        e = l.find(' ', b);
        if (e == std::string::npos) e = l.size();
        for (const char* event : {"test", "powtórka"})
          expected["uczen" + std::to_string(i) + " " + event + " " + l.substr(b, e - b)] = kRounds;
      }
  EXPECT_EQ(rows, expected);
}

}  // namespace
}  // namespace lk
