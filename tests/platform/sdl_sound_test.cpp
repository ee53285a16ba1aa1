// The sound device on SDL's disk driver: nothing is loaded or started before the first tone; a tone
// reaches the file the driver writes, the device closes once nothing has sounded for a while, the
// next tone opens it again and is played whole even when it is already over by the time the device
// runs; a run of tones scheduled while the device opens is played whole; a device that breaks is
// closed and the next tone opens a new one; an opening that fails stays silent until its retry time;
// without the library every tone is silent; an opening held up in the driver does not hold up the
// end; the descriptors the device opens are closed on exec. Nothing of the libraries reaches file
// descriptor 2, and what the program writes there while the device opens is kept.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
#include "platform/backends/SdlLibrary.h"
#include "platform/backends/SdlSound.h"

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

// Whether a thread of this process waits in the kernel at `where` (its wchan).
bool threadWaitsIn(const std::string& where) {
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "wchan");
    std::string at;
    if (std::getline(in, at) && at == where) return true;
  }
  return false;
}

// Whether this process has SDL2 mapped.
bool sdlMapped() {
  std::ifstream in("/proc/self/maps");
  std::string line;
  while (std::getline(in, line))
    if (line.find("libSDL2") != std::string::npos) return true;
  return false;
}

// The open descriptors that a child started with exec would inherit.
std::vector<int> inheritable() {
  std::vector<int> out;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) out.push_back(fd);
  }
  std::sort(out.begin(), out.end());
  return out;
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

  // The device, opened by a first tone written to first.raw.
  void openDevice() {
    writeTo(dir_ / "first.raw");
    sound_ = std::make_unique<SdlSound>(clock_);
    sound_->scheduled(ScheduledTone{clock_.now(), clock_.now() + 20 * kMs, 1000});
    ASSERT_TRUE(waitUntil([&] { return sound_->deviceOpen(); }, 2s)) << "the disk driver did not open";
  }

  void waitClosed() {
    ASSERT_TRUE(waitUntil([&] { return !sound_->deviceOpen() && !sound_->deviceChanging(); },
                          std::chrono::milliseconds(SdlSound::kIdleClose / kMs + 2000)))
        << "the device is still open";
  }

  // Waits for `count` finished bursts in the file.
  std::vector<Burst> waitForBursts(const fs::path& file, std::size_t count, std::chrono::milliseconds timeout = 3s) {
    std::vector<Burst> b;
    waitUntil(
        [&] {
          b = burstsIn(readSamples(file));
          return b.size() >= count;
        },
        timeout);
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

TEST_F(SdlSoundOnDisk, NothingIsLoadedOrStartedBeforeTheFirstTone) {
  if (sdlMapped()) GTEST_SKIP() << "libSDL2 was loaded by an earlier test of this process (ctest runs each test alone)";
  writeTo(dir_ / "first.raw");
  const int threadsBefore = threadCount();
  sound_ = std::make_unique<SdlSound>(clock_);
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(sdlMapped());
  EXPECT_EQ(threadCount(), threadsBefore);
  EXPECT_FALSE(sound_->deviceOpen() || sound_->deviceChanging());
  EXPECT_FALSE(fs::exists(dir_ / "first.raw"));

  const Nanos start = clock_.now();
  sound_->scheduled(ScheduledTone{start, start + 50 * kMs, 1000});
  std::vector<Burst> heard = waitForBursts(dir_ / "first.raw", 1);
  ASSERT_EQ(heard.size(), 1u);
  expectTone(heard[0], 1000, 2400);
  EXPECT_TRUE(sdlMapped());
}

TEST_F(SdlSoundOnDisk, PlaysClosesWhenIdleAndOpensAgainForALateTone) {
  openDevice();
  const Nanos start = clock_.now() + 100 * kMs;  // apart from the opening tone
  const Nanos end = start + 50 * kMs;            // 2400 samples
  sound_->scheduled(ScheduledTone{start, end, 1000});
  std::vector<Burst> first = waitForBursts(dir_ / "first.raw", 2);
  ASSERT_EQ(first.size(), 2u);
  expectTone(first[0], 1000, 960);  // the opening tone of 20 ms
  expectTone(first[1], 1000, 2400);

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

// As a tune is queued: 32 entries at once, reaching 2.4 s ahead, while the device is closed. Every
// tone sounds, each whole and each at its place after the first.
TEST_F(SdlSoundOnDisk, ARunOfTonesScheduledWhileTheDeviceOpensIsPlayedWhole) {
  openDevice();
  waitClosed();
  writeTo(dir_ / "tune.raw");
  Nanos at = clock_.now();
  for (int i = 0; i < 16; ++i) {
    sound_->scheduled(ScheduledTone{at, at + 100 * kMs, 400.0 + 100.0 * i});
    sound_->scheduled(ScheduledTone{at + 100 * kMs, at + 150 * kMs, 0});
    at += 150 * kMs;
  }
  std::vector<Burst> heard = waitForBursts(dir_ / "tune.raw", 16, 5s);
  ASSERT_EQ(heard.size(), 16u);
  for (std::size_t i = 0; i < heard.size(); ++i) {
    SCOPED_TRACE("tone " + std::to_string(i + 1));
    expectTone(heard[i], 400.0 + 100.0 * static_cast<double>(i), 4800);
    EXPECT_NEAR(static_cast<double>(heard[i].start - heard[0].start), 7200.0 * static_cast<double>(i), 2.0);
  }
}

// The driver's file is a pipe whose reader goes away while a tone plays: the writes fail, SDL gives
// the device up, and the device is closed (no SIGPIPE ends the program). The next tone opens a new
// device, and sounds whole.
TEST_F(SdlSoundOnDisk, ADeviceThatBreaksIsClosedAndTheNextToneOpensANewOne) {
  const fs::path pipe = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  writeTo(pipe);
  std::atomic<std::size_t> taken{0};
  std::thread reader([&] {
    const int fd = ::open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char buf[4096];
    while (taken < 48000) {  // half a second of samples, then gone
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      taken += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  sound_ = std::make_unique<SdlSound>(clock_);
  const Nanos start = clock_.now();
  sound_->scheduled(ScheduledTone{start, start + 3000 * kMs, 700});
  reader.join();
  EXPECT_GE(taken.load(), 48000u);
  EXPECT_TRUE(waitUntil([&] { return !sound_->deviceOpen() && !sound_->deviceChanging(); }, 2s))
      << "the broken device is still taken for open";
  EXPECT_LT(clock_.now() - start, 2500 * kMs) << "closed only after the tone had ended";

  writeTo(dir_ / "after.raw");
  const Nanos next = clock_.now();
  sound_->scheduled(ScheduledTone{next, next + 50 * kMs, 500});
  std::vector<Burst> heard = waitForBursts(dir_ / "after.raw", 1);
  ASSERT_EQ(heard.size(), 1u) << "no sound from the device opened after the break";
  expectTone(heard[0], 500, 2400);
}

TEST_F(SdlSoundOnDisk, AFailedOpeningStaysSilentUntilItsRetryTime) {
  openDevice();
  waitClosed();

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

const SdlLibrary* noLibrary() { return nullptr; }

// The real library, with its audio subsystem's starts and ends counted.
std::atomic<int> g_audio_starts{0};
std::atomic<int> g_audio_ends{0};
int countedInit(Uint32 flags) {
  if (flags & SDL_INIT_AUDIO) ++g_audio_starts;
  return loadSdlLibrary()->initSubSystem(flags);
}
void countedQuit(Uint32 flags) {
  if (flags & SDL_INIT_AUDIO) ++g_audio_ends;
  loadSdlLibrary()->quitSubSystem(flags);
}
const SdlLibrary* countedLibrary() {
  static SdlLibrary counted;
  const SdlLibrary* real = loadSdlLibrary();
  if (real == nullptr) return nullptr;
  counted = *real;
  counted.initSubSystem = countedInit;
  counted.quitSubSystem = countedQuit;
  return &counted;
}

// The real library, with a device that never asks for samples (a sound server that asks late or
// not at all): SDL is given a callback of its own that only writes silence.
void silentCallback(void*, Uint8* stream, int bytes) { std::fill_n(stream, bytes, Uint8{0}); }
SDL_AudioDeviceID deafOpen(const char* device, int capture, const SDL_AudioSpec* want, SDL_AudioSpec* have,
                           int changes) {
  SDL_AudioSpec mine = *want;
  mine.callback = silentCallback;
  return loadSdlLibrary()->openAudioDevice(device, capture, &mine, have, changes);
}
const SdlLibrary* deafLibrary() {
  static SdlLibrary deaf;
  const SdlLibrary* counted = countedLibrary();
  if (counted == nullptr) return nullptr;
  deaf = *counted;
  deaf.openAudioDevice = deafOpen;
  return &deaf;
}

// A tone the device never asked for is over once the device has closed: it does not open the
// device again and again.
TEST_F(SdlSoundOnDisk, AToneTheDeviceNeverAskedForDoesNotOpenItAgain) {
  writeTo(dir_ / "first.raw");
  g_audio_starts = 0;
  sound_ = std::make_unique<SdlSound>(clock_, &deafLibrary);
  sound_->scheduled(ScheduledTone{clock_.now(), clock_.now() + 20 * kMs, 1000});
  ASSERT_TRUE(waitUntil([&] { return sound_->deviceOpen(); }, 2s)) << "the disk driver did not open";
  waitClosed();
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(sound_->deviceOpen() || sound_->deviceChanging()) << "the device opened again by itself";
  EXPECT_EQ(g_audio_starts.load(), 1);
}

// Whether SDL's audio subsystem is up now, as SDL itself says.
bool audioSubsystemUp() {
  using WasInit = Uint32 (*)(Uint32);
  void* handle = ::dlopen(kSdlLibraryName, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  auto wasInit = reinterpret_cast<WasInit>(::dlsym(handle, "SDL_WasInit"));
  const bool up = wasInit != nullptr && (wasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) != 0;
  ::dlclose(handle);
  return up;
}

// Once the device has closed, nothing of SDL's audio is left running (its drivers' threads end with
// the subsystem); the next tone starts it again, and a tune queued then is played whole from its
// first tone.
TEST_F(SdlSoundOnDisk, TheAudioSubsystemEndsWithTheDeviceAndComesBackForTheNextTone) {
  writeTo(dir_ / "first.raw");
  g_audio_starts = 0;
  g_audio_ends = 0;
  sound_ = std::make_unique<SdlSound>(clock_, &countedLibrary);
  const int threadsBefore = threadCount();
  sound_->scheduled(ScheduledTone{clock_.now(), clock_.now() + 20 * kMs, 1000});
  ASSERT_TRUE(waitUntil([&] { return sound_->deviceOpen(); }, 2s)) << "the disk driver did not open";
  EXPECT_TRUE(audioSubsystemUp());
  waitClosed();
  EXPECT_EQ(g_audio_starts.load(), 1);
  EXPECT_EQ(g_audio_ends.load(), 1) << "the subsystem stays up after the device closed";
  EXPECT_FALSE(audioSubsystemUp());
  EXPECT_TRUE(waitUntil([&] { return threadCount() <= threadsBefore + 1; }, 1s))
      << "threads of SDL's are left: " << threadCount() - threadsBefore - 1;

  writeTo(dir_ / "second.raw");
  const Nanos start = clock_.now();
  for (int i = 0; i < 3; ++i)
    sound_->scheduled(ScheduledTone{start + i * 100 * kMs, start + i * 100 * kMs + 50 * kMs, 500.0 + 250 * i});
  std::vector<Burst> tune = waitForBursts(dir_ / "second.raw", 3);
  ASSERT_EQ(tune.size(), 3u) << "the tune after the subsystem came back is not whole";
  for (int i = 0; i < 3; ++i) expectTone(tune[static_cast<std::size_t>(i)], 500.0 + 250 * i, 2400);
  EXPECT_EQ(g_audio_starts.load(), 2);
}

// Without the library, and with a library that has no driver to start, the first tone finds the
// sound off for good: later tones, after the retry time too, try nothing.
TEST_F(SdlSoundOnDisk, WithoutTheLibraryOrADriverEveryToneIsSilent) {
  struct Case {
    const char* what;
    SdlLoader loader;
    const char* driver;
  };
  const Case cases[] = {
      {"no library", &noLibrary, "disk"},
      {"no such driver", &loadSdlLibrary, "no_such_driver"},
  };
  writeTo(dir_ / "out.raw");
  std::vector<std::unique_ptr<SdlSound>> sounds;
  for (const Case& c : cases) {
    ::setenv("SDL_AUDIODRIVER", c.driver, 1);
    sounds.push_back(std::make_unique<SdlSound>(clock_, c.loader));
    sounds.back()->scheduled(ScheduledTone{clock_.now(), clock_.now() + 50 * kMs, 1000});
    EXPECT_TRUE(waitUntil([&] { return sounds.back()->silentForGood(); }, 2s)) << c.what;
  }
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  std::this_thread::sleep_for(std::chrono::nanoseconds(SdlSound::kRetryAfter));
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    sounds[i]->scheduled(ScheduledTone{clock_.now(), clock_.now() + 50 * kMs, 1000});
    EXPECT_TRUE(sounds[i]->silentForGood());
    EXPECT_FALSE(sounds[i]->deviceOpen() || sounds[i]->deviceChanging());
  }
  EXPECT_FALSE(fs::exists(dir_ / "out.raw"));
}

TEST_F(SdlSoundOnDisk, TheDescriptorsOfTheDeviceAreClosedOnExec) {
  const std::vector<int> before = inheritable();
  openDevice();  // the disk driver holds its file open while the device is open
  std::vector<int> leaked;
  for (int fd : inheritable())
    if (!std::binary_search(before.begin(), before.end(), fd)) leaked.push_back(fd);
  EXPECT_EQ(leaked, std::vector<int>{}) << "descriptors a command interpreter would inherit";
  bool fileOpen = false;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(entry.path(), ec) == dir_ / "first.raw") fileOpen = true;
  }
  EXPECT_TRUE(fileOpen) << "the driver's file is not open: nothing was checked";
}

// Descriptor 2 is the program's error log: a line the program writes while the device thread is
// inside an opening reaches it, however long the opening takes.
TEST_F(SdlSoundOnDisk, WhatTheProgramWritesWhileTheDeviceOpensReachesDescriptor2) {
  const fs::path pipe = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  writeTo(pipe);
  sound_ = std::make_unique<SdlSound>(clock_);
  sound_->scheduled(ScheduledTone{clock_.now(), clock_.now() + 20 * kMs, 1000});
  ASSERT_TRUE(waitUntil([] { return threadWaitsIn("wait_for_partner"); }, 5s)) << "the driver never opened its pipe";
  const std::string line = "leksotron: a line of the program's own\n";
  ASSERT_EQ(::write(2, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  std::thread drain([&] {
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
    if (reader < 0) return;
    char buf[4096];
    while (::read(reader, buf, sizeof buf) > 0) {
    }
    ::close(reader);
  });
  ASSERT_TRUE(waitUntil([&] { return sound_->deviceOpen(); }, 5s)) << "the opening did not go on";
  sound_.reset();
  drain.join();
  std::ifstream in(dir_ / "stderr");
  const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(printed, line);
  ASSERT_EQ(::ftruncate(2, 0), 0);  // the check at the end looks for anything else
}

TEST_F(SdlSoundOnDisk, AnOpeningHeldUpInTheDriverDoesNotHoldUpTheEnd) {
  // The driver's file is a pipe that nobody reads yet: opening it waits for a reader.
  const fs::path pipe = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  writeTo(pipe);
  const int threadsBefore = threadCount();
  sound_ = std::make_unique<SdlSound>(clock_);
  sound_->scheduled(ScheduledTone{clock_.now(), clock_.now() + 50 * kMs, 1000});
  EXPECT_TRUE(sound_->deviceChanging());
  // The kernel holds the opening of a FIFO without a reader in wait_for_partner.
  ASSERT_TRUE(waitUntil([] { return threadWaitsIn("wait_for_partner"); }, 5s)) << "the driver never opened its pipe";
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
