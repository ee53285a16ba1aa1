// When a pupil should see a word again: the FSRS-6 memory model with its published default weights
// and a desired retention of 0.9, counted in whole days of the local calendar.
#pragma once

#include <array>
#include <optional>

namespace lk::review {

enum class Rating { Again = 1, Hard = 2, Good = 3, Easy = 4 };

// The 21 default weights w0..w20 as published with FSRS-6.
inline constexpr std::array<double, 21> kWeights = {0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194,
                                                    0.001,  1.8722, 0.1666, 0.796,  1.4835, 0.0614, 0.2629,
                                                    1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};
inline constexpr double kDesiredRetention = 0.9;
inline constexpr long long kMaxInterval = 36500;  // a hundred years: further is never

// How well a word is held: stability in days (the interval after which recall falls to 90%) and
// difficulty from 1 to 10.
struct Memory {
  double stability = 0;
  double difficulty = 0;
};

// The probability of recall `elapsedDays` after the last review.
double retrievability(double elapsedDays, double stability);

// The memory after a review `elapsedDays` (whole days, 0 for the same day) after the last one; a
// word never reviewed before has no memory yet.
Memory nextMemory(const std::optional<Memory>& before, long long elapsedDays, Rating rating);

// The interval that brings recall down to the desired retention, in whole days from 1 to kMaxInterval.
long long intervalDays(double stability);

// One item's schedule: its memory, the day of its last review and the day it is due. Days are
// counted from 1970-01-01 in the local calendar.
struct Card {
  std::optional<Memory> memory;
  long long lastDay = 0;
  long long dueDay = 0;
  // A word rated Again is due again the same day; any other rating waits its interval.
  void review(Rating rating, long long day);
  bool isDue(long long today) const { return memory && dueDay <= today; }
  long long interval() const { return dueDay - lastDay; }
};

}  // namespace lk::review
