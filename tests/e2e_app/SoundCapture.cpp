#include "SoundCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace lk::e2e::capture {

double pcFrequency(double requested) {
  return kTimerHz / std::ceil(kTimerHz / requested);
}

double unitsToSamples(double units) {
  return units * kSamplesPerUnit;
}

double frequencyIn(const std::vector<std::int16_t>& samples, std::int64_t from, std::int64_t to) {
  from = std::max<std::int64_t>(from, 0);
  to = std::min<std::int64_t>(to, static_cast<std::int64_t>(samples.size()));
  // Sample n stands for the interval [n, n + 1); its value is taken at n + 0.5.
  std::int64_t last = -1;  // the last sample that was not zero
  double first_x = 0, last_x = 0;
  int crossings = 0;
  for (std::int64_t n = from; n < to; ++n) {
    const int v = samples[static_cast<std::size_t>(n)];
    if (v == 0) continue;
    if (last >= 0) {
      const int a = samples[static_cast<std::size_t>(last)];
      if ((a > 0) != (v > 0)) {
        const double x = static_cast<double>(last) + 0.5 +
                         static_cast<double>(n - last) * static_cast<double>(a) / static_cast<double>(a - v);
        if (crossings == 0) first_x = x;
        last_x = x;
        ++crossings;
      }
    }
    last = n;
  }
  if (crossings < 2 || last_x <= first_x) return 0;
  return (crossings - 1) / 2.0 / ((last_x - first_x) / kRate);
}

namespace {

int crossingsIn(const std::vector<std::int16_t>& s, std::int64_t from, std::int64_t to) {
  int count = 0;
  int sign = 0;
  for (std::int64_t n = from; n < to; ++n) {
    const int v = s[static_cast<std::size_t>(n)];
    if (v == 0) continue;
    const int now = v > 0 ? 1 : -1;
    if (sign != 0 && now != sign) ++count;
    sign = now;
  }
  return count;
}

}  // namespace

std::vector<Burst> findBursts(const std::vector<std::int16_t>& s, int minSilence) {
  std::vector<Burst> out;
  const auto size = static_cast<std::int64_t>(s.size());
  std::int64_t n = 0;
  while (n < size) {
    while (n < size && s[static_cast<std::size_t>(n)] == 0) ++n;
    if (n >= size) break;
    const std::int64_t start = n;
    std::int64_t last = n;  // the last sample that sounds
    std::int64_t zeros = 0;
    for (; n < size; ++n) {
      if (s[static_cast<std::size_t>(n)] != 0) {
        last = n;
        zeros = 0;
      } else if (++zeros >= minSilence) {
        break;
      }
    }
    if (zeros < minSilence) break;  // not finished yet
    Burst b;
    b.start = start;
    b.length = last + 1 - start;
    b.frequency = frequencyIn(s, start, last + 1);
    b.crossings = crossingsIn(s, start, last + 1);
    b.startsHigh = s[static_cast<std::size_t>(start)] > 0;
    for (std::int64_t i = start; i <= last; ++i)
      b.peak = std::max(b.peak, std::abs(int{s[static_cast<std::size_t>(i)]}));
    for (std::int64_t i = start; i <= last; ++i)
      if (std::abs(int{s[static_cast<std::size_t>(i)]}) < b.peak) ++b.partial;
    out.push_back(b);
  }
  return out;
}

void Capture::refresh() {
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;
  in.seekg(static_cast<std::streamoff>(offset_));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  offset_ += bytes.size();
  bytes.insert(0, carry_);
  const std::size_t whole = bytes.size() / 2 * 2;
  carry_ = bytes.substr(whole);
  samples_.reserve(samples_.size() + whole / 2);
  for (std::size_t i = 0; i < whole; i += 2) {
    const auto lo = static_cast<std::uint8_t>(bytes[i]);
    const auto hi = static_cast<std::uint8_t>(bytes[i + 1]);
    samples_.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8))));
  }
}

std::string describe(const Burst& b) {
  char text[96];
  std::snprintf(text, sizeof text, "%.2f Hz, %lld samples at %lld", b.frequency,
                static_cast<long long>(b.length), static_cast<long long>(b.start));
  return text;
}

}  // namespace lk::e2e::capture
