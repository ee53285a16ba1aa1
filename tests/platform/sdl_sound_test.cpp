// The sound device on SDL's disk driver: a tone reaches the file the driver writes, the device closes
// once nothing has sounded for a while, the next tone opens it again and is played whole even when
// it is already over by the time the device runs, and an opening that fails stays silent until its
// retry time; an opening held up in the driver does not hold up the end. Nothing reaches file
// descriptor 2 meanwhile.
#include "platform/backends/SdlSound.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/RealClock.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr Nanos kMs = 1'000'000;
constexpr int kRate = 48000;

// A run of sound in what the driver wrote: from the first sample that is not zero to the last one
// before a silence.
struct Burst {
  std::size_t start = 0;
  std::size_t length = 0;
  int signChanges = 0;
};

std::vector<std::int16_t> readSamples(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> out(bytes.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                       (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
  return out;
}

// The bursts closed by at least 100 silent samples.
std::vector<Burst> burstsIn(const std::vector<std::int16_t>& s) {
  std::vector<Burst> out;
  std::size_t n = 0;
  while (n < s.size()) {
    while (n < s.size() && s[n] == 0) ++n;
    if (n == s.size()) break;
    Burst b{n};
    std::size_t last = n;
    int sign = 0;
    for (; n < s.size() && n - last <= 100; ++n) {
      if (s[n] == 0) continue;
      const int now = s[n] > 0 ? 1 : -1;
      if (sign != 0 && now != sign) ++b.signChanges;
      sign = now;
      last = n;
    }
    if (n - last <= 100) break;  // still being written
    b.length = last + 1 - b.start;
    out.push_back(b);
  }
  return out;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

int threadCount() {
  int n = 0;
  for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task")) ++n;
  return n;
}

class SdlSoundOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lk-sdl-sound-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    // Whatever goes to descriptor 2 from here on is kept for the check at the end.
    std::fflush(stderr);
    saved_stderr_ = ::dup(2);
    const int log = ::open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(log, 0);
    ::dup2(log, 2);
    ::close(log);
  }
  void TearDown() override {
    sound_.reset();  // joins the device thread
    std::fflush(stderr);
    ::dup2(saved_stderr_, 2);
    ::close(saved_stderr_);
    std::ifstream in(dir_ / "stderr");
    const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(printed, "") << "written to file descriptor 2";
    fs::remove_all(dir_);
  }

  // Where the driver writes from the next opening on. Set only while no opening is under way.
  void writeTo(const fs::path& file) { ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1); }

  void openDevice() {
    writeTo(dir_ / "first.raw");
    sound_ = SdlSound::open(clock_);
    ASSERT_NE(sound_, nullptr) << "the disk driver did not open";
    ASSERT_TRUE(waitUntil([&] { return sound_->deviceOpen(); }, 2s));
  }

  void waitClosed() {
    ASSERT_TRUE(waitUntil([&] { return !sound_->deviceOpen() && !sound_->deviceChanging(); },
                          std::chrono::milliseconds(SdlSound::kIdleClose / kMs + 2000)))
        << "the device is still open";
  }

  // Waits for `count` finished bursts in the file.
  std::vector<Burst> waitForBursts(const fs::path& file, std::size_t count) {
    std::vector<Burst> b;
    waitUntil(
        [&] {
          b = burstsIn(readSamples(file));
          return b.size() >= count;
        },
        3s);
    return b;
  }

  // A square wave of `hz` over `samples` samples changes its sign about 2 * hz * duration times.
  static void expectTone(const Burst& b, double hz, std::size_t samples) {
    EXPECT_NEAR(static_cast<double>(b.length), static_cast<double>(samples), 1.0);
    EXPECT_NEAR(b.signChanges, 2.0 * timerFrequency(hz) * static_cast<double>(samples) / kRate, 2.0);
  }

  RealClock clock_;
  fs::path dir_;
  int saved_stderr_ = -1;
  std::unique_ptr<SdlSound> sound_;
};

TEST_F(SdlSoundOnDisk, PlaysClosesWhenIdleAndOpensAgainForALateTone) {
  openDevice();
  const Nanos start = clock_.now();
  const Nanos end = start + 50 * kMs;  // 2400 samples
  sound_->scheduled(ScheduledTone{start, end, 1000});
  std::vector<Burst> first = waitForBursts(dir_ / "first.raw", 1);
  ASSERT_EQ(first.size(), 1u);
  expectTone(first[0], 1000, 2400);

  waitClosed();
  EXPECT_GE(clock_.now() - end, SdlSound::kIdleClose) << "closed before the idle time was over";

  // A tone already over by the time the device runs again: played all the same, from its start.
  writeTo(dir_ / "second.raw");
  const Nanos now = clock_.now();
  sound_->scheduled(ScheduledTone{now - 300 * kMs, now - 250 * kMs, 500});
  EXPECT_TRUE(sound_->deviceChanging() || sound_->deviceOpen());
  std::vector<Burst> second = waitForBursts(dir_ / "second.raw", 1);
  ASSERT_EQ(second.size(), 1u) << "no sound after the device opened again";
  expectTone(second[0], 500, 2400);
  EXPECT_TRUE(sound_->deviceOpen());
}

TEST_F(SdlSoundOnDisk, AFailedOpeningStaysSilentUntilItsRetryTime) {
  openDevice();
  waitClosed();  // nothing scheduled since the opening

  writeTo(dir_ / "no such folder" / "out.raw");
  sound_->scheduled(ScheduledTone{clock_.now(), clock_.now() + 50 * kMs, 1000});
  ASSERT_TRUE(waitUntil([&] { return !sound_->deviceChanging(); }, 2s));
  EXPECT_FALSE(sound_->deviceOpen());
  const Nanos failedBy = clock_.now();

  // Before the retry time a tone does not try again.
  writeTo(dir_ / "retry.raw");
  sound_->scheduled(ScheduledTone{clock_.now(), clock_.now() + 50 * kMs, 1000});
  EXPECT_FALSE(sound_->deviceChanging() || sound_->deviceOpen());
  EXPECT_FALSE(fs::exists(dir_ / "retry.raw"));

  // After it, the next tone opens the device and sounds.
  std::this_thread::sleep_for(std::chrono::nanoseconds(failedBy + SdlSound::kRetryAfter - clock_.now()));
  const Nanos start = clock_.now();
  sound_->scheduled(ScheduledTone{start, start + 50 * kMs, 500});
  EXPECT_TRUE(sound_->deviceChanging() || sound_->deviceOpen());
  std::vector<Burst> heard = waitForBursts(dir_ / "retry.raw", 1);
  ASSERT_EQ(heard.size(), 1u);
  expectTone(heard[0], 500, 2400);
}

TEST_F(SdlSoundOnDisk, AnOpeningHeldUpInTheDriverDoesNotHoldUpTheEnd) {
  // The driver's file is a pipe that nobody reads yet: opening it waits for a reader.
  const fs::path pipe = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  writeTo(pipe);
  const int threadsBefore = threadCount();
  sound_ = SdlSound::open(clock_);
  ASSERT_NE(sound_, nullptr) << "an opening still under way is not a failure";
  EXPECT_TRUE(sound_->deviceChanging());
  bool endedInTime = false;
  {
    auto ended = std::async(std::launch::async, [&] { sound_.reset(); });
    endedInTime = ended.wait_for(5s) == std::future_status::ready;
    // Let the opening through and read the pipe to its end: the device thread closes the device
    // and goes.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    char buf[4096];
    while (::read(reader, buf, sizeof buf) > 0) {
    }
    ::close(reader);
  }
  EXPECT_TRUE(endedInTime) << "the end waited for the driver";
  EXPECT_TRUE(waitUntil([&] { return threadCount() == threadsBefore; }, 5s)) << "a thread is left";
}

}  // namespace
}  // namespace lk
