// Trainers killed (SIGKILL) at any moment while they take tests and reviews in one class folder: a
// killed trainer may leave at most a piece of its last row, on a line of its own, and the trainer that
// comes next writes every row whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "collection/Records.h"
#include "platform/Text.h"
#include "review/Log.h"

extern char** environ;

namespace lk {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kLines = {"góra król wóz stół mól bób", "lód nóż róg sól dół wół"};
constexpr int kGaps = 12;
constexpr int kKills = 12;
constexpr int kLastRounds = 3;

pid_t startDriver(const fs::path& dir, int rounds, const std::string& go) {
  std::vector<std::string> args = {LK_REVIEW_DRIVER,       dir.string(),          "uczen",
                                   std::to_string(rounds), std::to_string(kGaps), go};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, LK_REVIEW_DRIVER, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

TEST(KilledTrainers, LeaveAtMostAPieceOfTheirLastRowAndTheNextRowsWhole) {
  std::string tmpl = (fs::temp_directory_path() / "lk-review-kill-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  std::string collection = recordBytes(1, "@");
  for (const std::string& line : kLines) collection += recordBytes(1, fromUtf8(line).text);
  collection += recordBytes(1, "*");
  std::ofstream(dir / "TEST.TXT", std::ios::binary) << collection;
  std::ofstream(dir / "RAPORT", std::ios::binary) << countBytes(1);
  std::ofstream(dir / "ZASADY.TXT", std::ios::binary) << "Zasady\r\n*\r\n";
  const std::string go = (dir / "START").string();
  std::ofstream(go) << "";

  std::mt19937 random(20270104);
  std::uniform_int_distribution<int> moment(5, 60);
  for (int k = 0; k < kKills; ++k) {
    const pid_t pid = startDriver(dir, 2000, go);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the trainer ended before it was killed: wait less";
  }
  std::ifstream before(dir / "POWTORKA.CSV", std::ios::binary);
  const std::size_t killedBytes = std::string(std::istreambuf_iterator<char>(before), {}).size();
  const pid_t last = startDriver(dir, kLastRounds, go);
  int status = 0;
  ASSERT_EQ(::waitpid(last, &status, 0), last);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

  std::ifstream in(dir / "POWTORKA.CSV", std::ios::binary);
  const std::string log{std::istreambuf_iterator<char>(in), {}};
  ASSERT_TRUE(log.starts_with("czas,użytkownik,zdarzenie,rodzaj,wyraz,wiersz,ocena\r\n"));
  std::vector<std::string> fields;
  int damaged = 0, rows = 0, lastRows = 0;
  for (std::size_t at = 0; at < log.size();) {
    std::size_t end = log.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "the log ends inside a line";
    std::string line = log.substr(at, end - at);
    const bool afterTheKills = at >= killedBytes;
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || review::isLogHeader(line)) continue;
    if (!review::parseLogRow(line, fields)) {
      EXPECT_FALSE(afterTheKills) << "a row of the trainer that was not killed is damaged: " << line;
      ++damaged;
      continue;
    }
    ++rows;
    if (afterTheKills) ++lastRows;
  }
  EXPECT_LE(damaged, kKills);
  EXPECT_GT(rows, 0);
  EXPECT_EQ(lastRows, kLastRounds * 2 * kGaps);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace lk
