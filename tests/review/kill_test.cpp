// Trainers killed (SIGKILL) at any moment while they take tests and reviews in one class folder: a
// killed trainer may leave at most a piece of its last row, on a line of its own, and the trainer that
// comes next writes every row whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "review/Log.h"
#include "support/ClassFolder.h"

namespace lk {
namespace {

const std::vector<std::string> kLines = {"góra król wóz stół mól bób", "lód nóż róg sól dół wół"};
constexpr int kGaps = 12;
constexpr int kKills = 12;
constexpr int kLastRounds = 3;

TEST(KilledTrainers, LeaveAtMostAPieceOfTheirLastRowAndTheNextRowsWhole) {
  test::ClassFolder folder("lk-review-kill");
  ASSERT_TRUE(folder.made());
  folder.fillWithOneTest(kLines);
  const std::string go = (folder.path() / "START").string();
  folder.write("START", "");
  auto startDriver = [&](int rounds) {
    return test::startDriver(LK_REVIEW_DRIVER, folder.path(), "uczen", rounds, kGaps, go);
  };

  std::mt19937 random(20270104);
  std::uniform_int_distribution<int> moment(5, 60);
  for (int k = 0; k < kKills; ++k) {
    const pid_t pid = startDriver(2000);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the trainer ended before it was killed: wait less";
  }
  const std::size_t killedBytes = folder.read("POWTORKA.CSV").size();
  const pid_t last = startDriver(kLastRounds);
  int status = 0;
  ASSERT_EQ(::waitpid(last, &status, 0), last);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

  const std::string log = folder.read("POWTORKA.CSV");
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
}

}  // namespace
}  // namespace lk
