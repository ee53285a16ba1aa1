#include "review/Schedule.h"

#include <algorithm>
#include <cmath>

namespace lk::review {

namespace {

constexpr const std::array<double, 21>& w = kWeights;
constexpr double kMinStability = 0.01;

double decay() { return -w[20]; }
// Chosen so that recall is exactly 90% when the elapsed time equals the stability.
double factor() { return std::pow(0.9, 1.0 / decay()) - 1.0; }

double grade(Rating r) { return static_cast<double>(static_cast<int>(r)); }

// The difficulty of a first rating; unclamped, as the mean reversion below takes it for Easy.
double rawInitialDifficulty(Rating r) { return w[4] - std::exp(w[5] * (grade(r) - 1.0)) + 1.0; }
double clampDifficulty(double d) { return std::clamp(d, 1.0, 10.0); }

double nextDifficulty(double d, Rating r) {
  const double delta = -w[6] * (grade(r) - 3.0);
  const double damped = d + delta * (10.0 - d) / 9.0;  // the closer to 10, the smaller the step
  return clampDifficulty(w[7] * rawInitialDifficulty(Rating::Easy) + (1.0 - w[7]) * damped);
}

double stabilityAfterRecall(const Memory& m, double recall, Rating r) {
  const double hard = r == Rating::Hard ? w[15] : 1.0;
  const double easy = r == Rating::Easy ? w[16] : 1.0;
  return m.stability * (std::exp(w[8]) * (11.0 - m.difficulty) * std::pow(m.stability, -w[9]) *
                            (std::exp(w[10] * (1.0 - recall)) - 1.0) * hard * easy +
                        1.0);
}

double stabilityAfterLapse(const Memory& m, double recall) {
  const double s = w[11] * std::pow(m.difficulty, -w[12]) * (std::pow(m.stability + 1.0, w[13]) - 1.0) *
                   std::exp(w[14] * (1.0 - recall));
  // A lapse never leaves the word better held than a same-day Again would.
  return std::clamp(s, kMinStability, std::max(kMinStability, m.stability / std::exp(w[17] * w[18])));
}

// A second review on the same day: the forgetting curve does not apply, only the rating.
double stabilityOnTheSameDay(const Memory& m, Rating r) {
  double growth = std::exp(w[17] * (grade(r) - 3.0 + w[18])) * std::pow(m.stability, -w[19]);
  if (r == Rating::Good || r == Rating::Easy) growth = std::max(growth, 1.0);
  return std::max(kMinStability, m.stability * growth);
}

}  // namespace

double retrievability(double elapsedDays, double stability) {
  return std::pow(1.0 + factor() * std::max(0.0, elapsedDays) / std::max(stability, kMinStability), decay());
}

Memory nextMemory(const std::optional<Memory>& before, long long elapsedDays, Rating rating) {
  if (!before) return {w[static_cast<std::size_t>(rating) - 1], clampDifficulty(rawInitialDifficulty(rating))};
  const Memory& m = *before;
  Memory next;
  next.difficulty = nextDifficulty(m.difficulty, rating);
  if (elapsedDays <= 0) {
    next.stability = stabilityOnTheSameDay(m, rating);
  } else {
    const double recall = retrievability(static_cast<double>(elapsedDays), m.stability);
    next.stability = rating == Rating::Again ? stabilityAfterLapse(m, recall) : stabilityAfterRecall(m, recall, rating);
  }
  return next;
}

long long intervalDays(double stability) {
  const double days = stability / factor() * (std::pow(kDesiredRetention, 1.0 / decay()) - 1.0);
  if (!(days < static_cast<double>(kMaxInterval))) return kMaxInterval;  // NaN included
  return std::clamp(std::llround(days), 1LL, kMaxInterval);
}

void Card::review(Rating rating, long long day) {
  // A clock put back makes no negative time: the review counts as one of the same day.
  const bool seen = memory.has_value();
  const long long elapsed = seen ? std::max(0LL, day - lastDay) : 0;
  memory = nextMemory(memory, elapsed, rating);
  lastDay = seen ? std::max(day, lastDay) : day;
  dueDay = rating == Rating::Again ? lastDay : lastDay + intervalDays(memory->stability);
}

}  // namespace lk::review
