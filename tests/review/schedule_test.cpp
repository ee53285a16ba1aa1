// The schedule against figures computed once with the reference implementation, kept as numbers:
//
//   mkdir /tmp/fsrs && cd /tmp/fsrs && npm install ts-fsrs@5.2.3
//   node -e 'const t = require("ts-fsrs");
//     const f = t.fsrs({request_retention: 0.9, enable_fuzz: false, enable_short_term: true,
//                       maximum_interval: 36500});
//     let m = null;
//     for (const [dt, g] of STEPS) { m = f.next_state(m, dt, g);
//       console.log(dt, g, m.stability, m.difficulty, f.next_interval(m.stability, dt)); }'
//
// with STEPS each case's [elapsed days, rating] pairs below (1 Again, 2 Hard, 3 Good, 4 Easy). The
// reference rounds its state to 8 decimals after each step, hence the tolerance.
#include "review/Schedule.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/Cases.h"

namespace lk::review {
namespace {

using testcases::PrintTo;

struct Step {
  long long elapsed;
  int rating;
  double stability;
  double difficulty;
  long long interval;
};

struct ScheduleCase {
  const char* name;
  std::vector<Step> steps;
};

const ScheduleCase kCases[] = {
    {"FirstAgain", {{0, 1, 0.212, 6.4133, 1}}},
    {"FirstHard", {{0, 2, 1.2931, 5.11217071, 1}}},
    {"FirstGood", {{0, 3, 2.3065, 2.11810397, 2}}},
    {"FirstEasy", {{0, 4, 8.2956, 1, 8}}},
    {"GoodAtEveryInterval",
     {{0, 3, 2.3065, 2.11810397, 2},
      {3, 3, 13.82690327, 2.11121424, 14},
      {8, 3, 42.06295792, 2.1043314, 42},
      {26, 3, 117.33232221, 2.09745544, 117},
      {78, 3, 304.84563968, 2.09058635, 305}}},
    {"ALapseThenRelearning",
     {{0, 3, 2.3065, 2.11810397, 2},
      {3, 3, 13.82690327, 2.11121424, 14},
      {8, 1, 1.63248681, 7.39223814, 2},
      {0, 3, 1.6608535, 7.38007427, 2},
      {1, 3, 3.69031082, 7.36792257, 4}}},
    {"SameDayRepeats",
     {{0, 1, 0.212, 6.4133, 1},
      {0, 1, 0.08335672, 8.80630447, 1},
      {0, 2, 0.05995496, 9.19279765, 1},
      {0, 3, 0.07581085, 9.17883322, 1},
      {0, 4, 0.16238165, 8.88966592, 1}}},
    {"HardThenEasy",
     {{0, 2, 1.2931, 5.11217071, 1},
      {1, 2, 3.24941173, 6.74045952, 3},
      {2, 4, 11.21168718, 5.63650136, 11},
      {10, 3, 31.14942493, 5.62609323, 31}}},
    {"ALongIntervalAndALateLapse",
     {{0, 4, 8.2956, 1, 8},
      {15, 4, 95.50778479, 1, 96},
      {400, 3, 657.95037677, 1, 658},
      {1000, 1, 8.30445449, 7.02698957, 8},
      {5, 2, 13.42699481, 8.01160551, 13}}},
};

class Schedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(Schedule, MatchesTheReferenceStepByStep) {
  std::optional<Memory> m;
  int n = 0;
  for (const Step& step : GetParam().steps) {
    m = nextMemory(m, step.elapsed, static_cast<Rating>(step.rating));
    ++n;
    EXPECT_NEAR(m->stability, step.stability, 1e-6 * std::max(1.0, step.stability)) << "step " << n;
    EXPECT_NEAR(m->difficulty, step.difficulty, 1e-6) << "step " << n;
    EXPECT_EQ(intervalDays(m->stability), step.interval) << "step " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Fsrs6, Schedule, ::testing::ValuesIn(kCases), caseName);

TEST(Forgetting, RecallIsNinetyPercentAfterOneStabilityAndFallsWithTime) {
  // Literal values of the forgetting curve (1 + f t / S)^-w20 with f = 0.9^(-1 / w20) - 1.
  EXPECT_DOUBLE_EQ(retrievability(0, 5), 1.0);
  EXPECT_NEAR(retrievability(5, 5), 0.9, 1e-12);
  EXPECT_NEAR(retrievability(10, 5), 0.845885, 1e-6);
  EXPECT_GT(retrievability(1, 5), retrievability(2, 5));
}

TEST(Forgetting, IntervalsStayWholeDaysFromOneToAHundredYears) {
  EXPECT_EQ(intervalDays(0.0001), 1);
  EXPECT_EQ(intervalDays(2.49), 2);
  EXPECT_EQ(intervalDays(2.51), 3);
  EXPECT_EQ(intervalDays(1e9), 36500);
  EXPECT_EQ(intervalDays(std::numeric_limits<double>::infinity()), 36500);
}

// The card as the review uses it: Again is due the same day, the rest after their interval.
TEST(Card, AgainIsDueAtOnceAndGoodWaitsItsInterval) {
  Card c;
  EXPECT_FALSE(c.isDue(100)) << "an item never rated is nothing to review";
  c.review(Rating::Again, 100);  // missed in a test on day 100
  EXPECT_EQ(c.dueDay, 100);
  EXPECT_TRUE(c.isDue(100));
  c.review(Rating::Good, 100);  // reviewed right after, the same day: 0.0758 days, so one day
  EXPECT_EQ(c.dueDay, 101);
  EXPECT_FALSE(c.isDue(100));
  EXPECT_TRUE(c.isDue(101));
  c.review(Rating::Good, 101);
  EXPECT_GT(c.dueDay, 101);
  EXPECT_EQ(c.lastDay, 101);
}

TEST(Card, AClockPutBackCountsAsTheSameDay) {
  Card a, b;
  a.review(Rating::Good, 200);
  b.review(Rating::Good, 200);
  a.review(Rating::Good, 150);  // the machine's date went back
  b.review(Rating::Good, 200);
  EXPECT_DOUBLE_EQ(a.memory->stability, b.memory->stability);
  EXPECT_EQ(a.lastDay, 200);
  EXPECT_EQ(a.dueDay, b.dueDay);
}

}  // namespace
}  // namespace lk::review
