// From `tone` to the tone's first sample at the sound device, with SDL's disk driver writing into a
// pipe that this benchmark reads. Each round starts after a silence, as the click of a key does: the
// tone is placed on the speaker's schedule exactly as Pc::tone places it. The silence is short enough
// for the device to stay open, or long enough for it to have closed, so that the tone also waits for
// the device to open again. Three moments are taken:
//
// - handed over: the device's callback (SdlSound's fill) returns the buffer holding the first sample
//   of the tone to SDL. The device is given a library table whose SDL_OpenAudioDevice passes the
//   callback through a probe; everything else is SDL's own. A real driver takes the buffer from here.
// - in the stream: that moment plus the sample's place in its buffer, the time it sounds when the
//   device plays each buffer as it gets it.
// - written: the disk driver's write of those samples reaching the pipe. The driver writes through a
//   stdio buffer of 4096 bytes (2048 samples), so this adds up to three buffers of its own.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Sound.h"
#include "platform/backends/RealClock.h"
#include "platform/backends/SdlLibrary.h"
#include "platform/backends/SdlSound.h"
#include "support/SampleCollection.h"

namespace {

using lk::Nanos;

// ---- The callback seen from outside: when the first sound after `armHandOver` leaves it.
std::atomic<SDL_AudioCallback> g_callback{nullptr};
std::atomic<void*> g_userdata{nullptr};
std::atomic<bool> g_hand_armed{false};
std::atomic<Nanos> g_hand_at{-1};
std::atomic<long long> g_hand_offset{-1};
std::atomic<int> g_rate{48000};

void armHandOver() {
  g_hand_at = -1;
  g_hand_offset = -1;
  g_hand_armed = true;
}

void SDLCALL handOverProbe(void*, Uint8* stream, int len) {
  g_callback.load()(g_userdata.load(), stream, len);
  const Nanos at = lk::steadyNow();
  if (!g_hand_armed) return;
  const auto* samples = reinterpret_cast<const std::int16_t*>(stream);
  for (int i = 0; i < len / 2; ++i) {
    if (samples[i] != 0) {
      g_hand_offset = i;
      g_hand_at = at;
      g_hand_armed = false;
      return;
    }
  }
}

// SDL's own SDL_OpenAudioDevice, with the device's callback passed through the probe.
SDL_AudioDeviceID SDLCALL openThroughProbe(const char* device, int iscapture, const SDL_AudioSpec* desired,
                                           SDL_AudioSpec* obtained, int allowed_changes) {
  SDL_AudioSpec wrapped = *desired;
  g_callback = desired->callback;
  g_userdata = desired->userdata;
  wrapped.callback = handOverProbe;
  wrapped.userdata = nullptr;
  SDL_AudioDeviceID id = lk::loadSdlLibrary()->openAudioDevice(device, iscapture, &wrapped, obtained, allowed_changes);
  if (id != 0 && obtained != nullptr) g_rate = obtained->freq;
  return id;
}

// The library as the device gets it, with the probe in place.
const lk::SdlLibrary* probedLibrary() {
  static lk::SdlLibrary probed;
  const lk::SdlLibrary* real = lk::loadSdlLibrary();
  if (real == nullptr) return nullptr;
  probed = *real;
  probed.openAudioDevice = openThroughProbe;
  return &probed;
}

}  // namespace

namespace {

// The far end of the pipe: notes when the first sound after `arm` arrives.
class DeviceTap {
 public:
  explicit DeviceTap(std::string fifo) : fifo_(std::move(fifo)) {
    thread_ = std::thread([this] { run(); });
  }
  ~DeviceTap() {
    if (thread_.joinable()) thread_.join();  // ends when the device closes its end
  }
  void arm() {
    first_at_ = -1;
    first_offset_ = -1;
    armed_ = true;
  }
  Nanos firstAt() const { return first_at_; }
  long long firstOffset() const { return first_offset_; }  // in samples, within the write it came in
  long long samples() const { return bytes_ / 2; }
  long long lastWriteSamples() const { return last_write_ / 2; }  // the size of the device's writes
  bool running() const { return !done_; }                         // false once the device has closed its end

 private:
  void run() {
    int fd = ::open(fifo_.c_str(), O_RDONLY | O_CLOEXEC);  // waits for the device to open its end
    if (fd < 0) {
      done_ = true;
      return;
    }
    std::vector<unsigned char> buf(1 << 16);
    bool odd = false;  // a sample split between two reads
    for (;;) {
      ssize_t n = ::read(fd, buf.data(), buf.size());
      if (n <= 0) break;
      const Nanos at = lk::steadyNow();
      std::size_t i = odd ? 1 : 0;
      if (armed_) {
        for (; i + 1 < static_cast<std::size_t>(n); i += 2) {
          const auto sample = static_cast<std::int16_t>(buf[i] | (buf[i + 1] << 8));
          if (sample != 0) {
            first_offset_ = static_cast<long long>(i / 2);
            first_at_ = at;
            armed_ = false;
            break;
          }
        }
      }
      bytes_ += n;
      last_write_ = n;
      odd = (bytes_ % 2) != 0;
    }
    ::close(fd);
    done_ = true;
  }

  std::string fifo_;
  std::thread thread_;
  std::atomic<bool> armed_{false};
  std::atomic<Nanos> first_at_{-1};
  std::atomic<long long> first_offset_{-1};
  std::atomic<long long> bytes_{0};
  std::atomic<long long> last_write_{0};
  std::atomic<bool> done_{false};
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// state.range(0): the silence before each tone, in milliseconds.
void BM_ToneToFirstSample(benchmark::State& state) {
  lkbench::ScratchDir dir(lkbench::scratchBase());
  const std::string fifo = (dir / "device").string();
  if (::mkfifo(fifo.c_str(), 0600) != 0) {
    state.SkipWithError("no fifo for the disk driver");
    return;
  }
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);
  const auto silence = std::chrono::milliseconds(state.range(0));

  lk::RealClock clock;
  std::vector<double> handed, inStream, written;
  long long writeSamples = 0;
  {
    // The tap reads each opening of the pipe in turn: the device opens it afresh every time.
    std::unique_ptr<DeviceTap> tap = std::make_unique<DeviceTap>(fifo);
    lk::SdlSound sound(clock, &probedLibrary);
    lk::Speaker speaker(&sound);
    speaker.add(lk::ToneEntry{1000, 32}, clock.now());  // the first tone loads SDL and opens the device
    const Nanos opening = clock.now();
    while (!sound.deviceOpen() && clock.now() - opening < 5'000'000'000)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!sound.deviceOpen()) {
      state.SkipWithError("the disk driver did not open");
      // The tap still waits for a writer: let it go.
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      tap.reset();
      if (fd >= 0) ::close(fd);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    for (auto _ : state) {
      std::this_thread::sleep_for(silence);
      if (!tap->running()) tap = std::make_unique<DeviceTap>(fifo);  // the device closed its end
      tap->arm();
      armHandOver();
      const Nanos t0 = clock.now();
      speaker.add(lk::ToneEntry{1000, 32}, t0);  // one tick, as a key's tone
      while ((tap->firstAt() < 0 || g_hand_at < 0) && clock.now() - t0 < 1'000'000'000)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      if (tap->firstAt() < 0 || g_hand_at < 0) {
        state.SkipWithError("no sound reached the device");
        break;
      }
      const double h = static_cast<double>(g_hand_at - t0) / 1e6;
      handed.push_back(h);
      inStream.push_back(h + 1e3 * static_cast<double>(g_hand_offset) / g_rate);
      written.push_back(static_cast<double>(tap->firstAt() - t0) / 1e6);
      state.SetIterationTime(h / 1e3);
      writeSamples = tap->lastWriteSamples();
    }
    speaker.reset(clock.now());
  }  // the device closes, and with it the tap's pipe

  state.counters["handed_median_ms"] = percentile(handed, 0.5);
  state.counters["handed_max_ms"] = percentile(handed, 1.0);
  state.counters["in_stream_median_ms"] = percentile(inStream, 0.5);
  state.counters["in_stream_max_ms"] = percentile(inStream, 1.0);
  state.counters["written_median_ms"] = percentile(written, 0.5);
  state.counters["written_max_ms"] = percentile(written, 1.0);
  state.counters["samples_per_write"] = static_cast<double>(writeSamples);
}

// 150 ms: the device is still open; 600 ms: it has closed and opens again for the tone.
BENCHMARK(BM_ToneToFirstSample)
    ->ArgName("silence_ms")
    ->Arg(150)
    ->Arg(600)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
