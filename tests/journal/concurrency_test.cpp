// Trainers of one class folder writing the journal at the same moment: real processes running the
// whole program, each taking a hundred tests. Every row must stand whole on its own line, the header
// first, and no row may be lost.
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "collection/Records.h"
#include "journal/Row.h"
#include "platform/Text.h"

extern char** environ;

namespace lk {
namespace {

namespace fs = std::filesystem;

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
    std::string tmpl = (fs::temp_directory_path() / "lk-journal-class-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    std::string collection = recordBytes(1, "@");
    for (const std::string& line : kLines) collection += recordBytes(1, fromUtf8(line).text);
    collection += recordBytes(1, "*");
    write("TEST.TXT", collection);
    write("RAPORT", countBytes(1));
    write("ZASADY.TXT", "Zasady\r\n*\r\n");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path dir;
};

TEST_P(TrainersAtOnce, WriteEveryRowWholeAndNeverMixed) {
  const bool journalExists = GetParam();
  const std::string earlier = "2024-05-06T10:00:00+02:00,ala,u/ó,1,30,2,0,0,przerwany,3,\r\n";
  if (journalExists) write("WYNIKI.CSV", kHeader + "\r\n" + earlier);

  const std::string go = (dir / "START").string();
  std::vector<pid_t> children;
  for (int i = 1; i <= kTrainers; ++i) {
    const std::string user = "uczen" + std::to_string(i);
    std::vector<std::string> args = {LK_JOURNAL_DRIVER,          dir.string(),          user,
                                     std::to_string(kTestsEach), std::to_string(kGaps), go};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, LK_JOURNAL_DRIVER, nullptr, nullptr, argv.data(), environ), 0);
    children.push_back(pid);
  }
  std::ofstream(go) << "";
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a trainer failed: status " << status;
  }

  std::string words;
  for (const std::string& line : kLines) words += (words.empty() ? "" : " ") + line;
  const std::string journal = read("WYNIKI.CSV");
  ASSERT_TRUE(journal.starts_with(kHeader + "\r\n")) << journal.substr(0, 300);
  std::map<std::string, int> rows;
  std::size_t at = 0, lineNumber = 0;
  while (at < journal.size()) {
    const std::size_t end = journal.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "the journal ends inside a line";
    const std::string line = journal.substr(at, end - at);
    at = end + 2;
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
