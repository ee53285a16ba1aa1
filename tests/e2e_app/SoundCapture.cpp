#include "SoundCapture.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace lk::e2e::capture {

double pcFrequency(double requested) { return kTimerHz / std::ceil(kTimerHz / requested); }

double unitsToSamples(double units) { return units * kSamplesPerUnit; }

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

namespace {

// The bursts of one opening, [from, to) of the capture.
void burstsIn(const std::vector<std::int16_t>& s, const Opening& o, int index, int minSilence,
              std::vector<Burst>& out) {
  const std::int64_t size = std::min<std::int64_t>(o.end, static_cast<std::int64_t>(s.size()));
  std::int64_t n = o.start;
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
    if (zeros < minSilence && !o.closed) break;  // not finished yet
    Burst b;
    b.start = start;
    b.length = last + 1 - start;
    b.frequency = frequencyIn(s, start, last + 1);
    b.crossings = crossingsIn(s, start, last + 1);
    b.startsHigh = s[static_cast<std::size_t>(start)] > 0;
    b.opening = index;
    for (std::int64_t i = start; i <= last; ++i)
      b.peak = std::max(b.peak, std::abs(int{s[static_cast<std::size_t>(i)]}));
    for (std::int64_t i = start; i <= last; ++i)
      if (std::abs(int{s[static_cast<std::size_t>(i)]}) < b.peak) ++b.partial;
    out.push_back(b);
  }
}

}  // namespace

std::vector<Burst> findBursts(const std::vector<std::int16_t>& s, const std::vector<Opening>& openings,
                              int minSilence) {
  std::vector<Burst> out;
  for (std::size_t k = 0; k < openings.size(); ++k) burstsIn(s, openings[k], static_cast<int>(k), minSilence, out);
  return out;
}

std::vector<Burst> findBursts(const std::vector<std::int16_t>& s, int minSilence) {
  return findBursts(s, {Opening{0, static_cast<std::int64_t>(s.size()), false}}, minSilence);
}

Capture::Capture(std::filesystem::path fifo) : file_(std::move(fifo)) {
  if (::mkfifo(file_.c_str(), 0600) != 0)
    throw std::system_error(errno, std::generic_category(), "mkfifo " + file_.string());
  fd_ = openForReading();
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "open " + file_.string());
  present_ = true;
  reader_ = std::thread([this] { read(); });
}

Capture::~Capture() {
  stop_ = true;
  reader_.join();
  if (fd_ >= 0) ::close(fd_);
}

void Capture::leave() {
  away_ = true;
  while (present_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void Capture::comeBack() {
  away_ = false;
  while (!present_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Without O_NONBLOCK the opening would wait for a writer, and reading could not be stopped.
int Capture::openForReading() const { return ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

void Capture::read() {
  char buf[65536];
  while (!stop_) {
    if (away_) {
      if (fd_ >= 0) {
        // What is still in the pipe goes with the last reader, as with a program that quits.
        ::close(fd_);
        fd_ = -1;
        closeOpening();
        present_ = false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    if (fd_ < 0) {
      fd_ = openForReading();
      if (fd_ < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      present_ = true;
    }
    pollfd pfd{fd_, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, 20);
    if (ready < 0 && errno != EINTR) return;
    // Nothing yet from a writer that has not come. Inside an opening a quiet moment is looked at
    // too: a writer that comes and goes between two polls leaves no hang-up on a fresh reader.
    if (ready <= 0 && !inOpening_) continue;
    bool writerGone = false;
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n > 0) {
        take(buf, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      writerGone = n == 0;  // no writer and nothing left in the pipe; otherwise EAGAIN
      break;
    }
    if (!writerGone) continue;
    closeOpening();
    // A fresh reader for the next opening, taken before the old one goes, so that the FIFO always has
    // one: the driver's opening of the file then never waits, and its writes never find no reader.
    const int fresh = openForReading();
    if (fresh < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    ::close(fd_);
    fd_ = fresh;
  }
}

void Capture::take(const char* data, std::size_t n) {
  std::lock_guard lock(mutex_);
  const std::int64_t total = receivedOpenings_.empty() ? 0 : receivedOpenings_.back().end;
  if (!inOpening_) {
    receivedOpenings_.push_back(Opening{total, total, false});
    inOpening_ = true;
    carry_.clear();
  }
  std::string bytes = carry_;
  bytes.append(data, n);
  const std::size_t whole = bytes.size() / 2 * 2;
  carry_ = bytes.substr(whole);
  for (std::size_t i = 0; i < whole; i += 2) {
    const auto lo = static_cast<std::uint8_t>(bytes[i]);
    const auto hi = static_cast<std::uint8_t>(bytes[i + 1]);
    received_.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8))));
  }
  receivedOpenings_.back().end += static_cast<std::int64_t>(whole / 2);
}

void Capture::closeOpening() {
  std::lock_guard lock(mutex_);
  if (!inOpening_) return;
  receivedOpenings_.back().closed = true;
  inOpening_ = false;
  carry_.clear();
}

void Capture::refresh() {
  std::lock_guard lock(mutex_);
  samples_.insert(samples_.end(), received_.begin(), received_.end());
  received_.clear();
  openings_ = receivedOpenings_;
}

std::string describe(const Burst& b) {
  char text[96];
  std::snprintf(text, sizeof text, "%.2f Hz, %lld samples at %lld", b.frequency, static_cast<long long>(b.length),
                static_cast<long long>(b.start));
  return text;
}

}  // namespace lk::e2e::capture
