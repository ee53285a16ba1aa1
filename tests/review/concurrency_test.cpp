// Two pupils of one class folder taking tests and reviews at the same moment: real processes running
// the whole program. Every review row stands whole on its own line, one header first, none lost.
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
#include "platform/Text.h"
#include "review/Log.h"

extern char** environ;

namespace lk {
namespace {

namespace fs = std::filesystem;

constexpr int kPupils = 2;
constexpr int kRounds = 100;
// Twelve words, each with one letter of u/ó.
const std::vector<std::string> kLines = {"góra król wóz stół mól bób", "lód nóż róg sól dół wół"};
constexpr int kGaps = 12;

TEST(PupilsAtOnce, WriteEveryReviewRowWholeAndNeverMixed) {
  std::string tmpl = (fs::temp_directory_path() / "lk-review-class-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  };
  std::string collection = recordBytes(1, "@");
  for (const std::string& line : kLines) collection += recordBytes(1, fromUtf8(line).text);
  collection += recordBytes(1, "*");
  write("TEST.TXT", collection);
  write("RAPORT", countBytes(1));
  write("ZASADY.TXT", "Zasady\r\n*\r\n");

  const std::string go = (dir / "START").string();
  std::vector<pid_t> children;
  for (int i = 1; i <= kPupils; ++i) {
    std::vector<std::string> args = {LK_REVIEW_DRIVER,        dir.string(),          "uczen" + std::to_string(i),
                                     std::to_string(kRounds), std::to_string(kGaps), go};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, LK_REVIEW_DRIVER, nullptr, nullptr, argv.data(), environ), 0);
    children.push_back(pid);
  }
  std::ofstream(go) << "";
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a trainer failed: status " << status;
  }

  std::ifstream in(dir / "POWTORKA.CSV", std::ios::binary);
  const std::string log{std::istreambuf_iterator<char>(in), {}};
  const std::string header = "czas,użytkownik,zdarzenie,rodzaj,wyraz,wiersz,ocena";
  ASSERT_TRUE(log.starts_with(header + "\r\n")) << log.substr(0, 300);
  // Per pupil and event, how often each word came.
  std::map<std::string, int> rows;
  std::vector<std::string> fields;
  std::size_t at = 0, lineNumber = 0;
  while (at < log.size()) {
    const std::size_t end = log.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "the log ends inside a line";
    const std::string line = log.substr(at, end - at);
    at = end + 2;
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
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace lk
