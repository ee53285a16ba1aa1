#include "platform/backends/SdlSound.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <span>
#include <utility>

namespace lk {
namespace {

constexpr int kRate = 48000;
constexpr int kBufferSamples = 512;                         // about 11 ms at 48 kHz
constexpr auto kOpenWait = std::chrono::milliseconds(150);  // what start-up may spend on the device
constexpr Nanos kMargin = 10'000'000;                       // for a device that asks early
constexpr Nanos kKeepWhileOpening = 1'000'000'000;

// Points file descriptor 2 to /dev/null while it lives: ALSA, JACK and PulseAudio print their
// complaints there, and there is the curses screen.
class StderrMuted {
 public:
  StderrMuted() {
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    saved_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (saved_ >= 0) ::dup2(null, 2);
    ::close(null);
  }
  ~StderrMuted() {
    if (saved_ < 0) return;
    ::dup2(saved_, 2);
    ::close(saved_);
  }
  StderrMuted(const StderrMuted&) = delete;
  StderrMuted& operator=(const StderrMuted&) = delete;

 private:
  int saved_ = -1;
};

void discardLog(void*, int, SDL_LogPriority, const char*) {}

// A failed opening still has SDL to shut down, which can take a tenth of a second (ALSA's device
// watcher is joined). That is left to the opener thread, joined at the end of the program.
class Leftover {
 public:
  ~Leftover() { take(std::thread()); }
  void take(std::thread t) {
    if (thread_.joinable()) thread_.join();
    thread_ = std::move(t);
  }

 private:
  std::thread thread_;
};

Leftover& leftover() {
  static Leftover instance;
  return instance;
}

}  // namespace

std::unique_ptr<SdlSound> SdlSound::open(const Clock& clock) {
  std::unique_ptr<SdlSound> sound(new SdlSound(clock));
  sound->opener_ = std::thread([s = sound.get()] { s->openDevice(); });
  bool failed = false;
  {
    std::unique_lock lock(sound->mutex_);
    sound->state_changed_.wait_for(lock, kOpenWait, [&] { return sound->state_ != State::Opening; });
    failed = sound->state_ == State::Failed;
  }
  if (!failed) return sound;
  // Once it has failed, the opener no longer touches the object.
  leftover().take(std::move(sound->opener_));
  return nullptr;
}

void SdlSound::openDevice() {
  SDL_AudioDeviceID device = 0;
  SDL_AudioSpec have{};
  {
    StderrMuted mute;
    SDL_LogSetOutputFunction(discardLog, nullptr);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Leksotron");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{};
      want.freq = kRate;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = kBufferSamples;
      want.callback = fillCallback;
      want.userdata = this;
      device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    }
  }
  {
    std::lock_guard lock(mutex_);
    if (device == 0) {
      state_ = State::Failed;
      tones_.clear();
    } else {
      device_ = device;
      samples_.rate = have.freq;
      // Rendering stays two buffers and a margin behind the clock, so that a tone scheduled "now" is
      // still ahead of the samples already handed to the device.
      lead_ = 2 * static_cast<Nanos>(have.samples) * 1'000'000'000 / have.freq + kMargin;
      state_ = State::Open;
    }
    // Notified under the lock: after a failure, open() may destroy the object as soon as it wakes.
    state_changed_.notify_all();
  }
  if (device == 0) {
    SDL_Quit();
    return;
  }
  // Unpaused outside the lock: the device's thread holds SDL's lock when it asks for samples.
  SDL_PauseAudioDevice(device, 0);
}

SdlSound::~SdlSound() {
  if (opener_.joinable()) opener_.join();
  if (device_ != 0) {
    StderrMuted mute;
    SDL_CloseAudioDevice(device_);
    SDL_Quit();
  }
}

void SdlSound::scheduled(const ScheduledTone& tone) {
  std::lock_guard lock(mutex_);
  if (state_ == State::Failed) return;
  if (!anchored_) {
    // Nothing plays yet: keep only what may still be heard once the device runs.
    Nanos keepFrom = tone.start - kKeepWhileOpening;
    std::erase_if(tones_, [keepFrom](const Pending& p) { return p.tone.end < keepFrom; });
  }
  tones_.push_back(Pending{tone});
}

void SdlSound::silenced(Nanos at) {
  std::lock_guard lock(mutex_);
  std::erase_if(tones_, [at](const Pending& p) { return p.tone.start >= at; });
  for (Pending& p : tones_) p.tone.end = std::min(p.tone.end, at);
  rendered_until_ = std::min(rendered_until_, at);
}

void SdlSound::fillCallback(void* self, std::uint8_t* stream, int bytes) {
  // The device was opened for signed 16-bit mono samples; SDL converts for the hardware.
  static_cast<SdlSound*>(self)->fill(reinterpret_cast<std::int16_t*>(stream),
                                     static_cast<std::size_t>(bytes) / sizeof(std::int16_t));
}

void SdlSound::anchorAt(Nanos windowStart) {
  samples_.origin = windowStart;
  next_sample_ = 0;
  anchored_ = true;
}

// The samples follow the schedule exactly while it runs without a break, so every entry lasts its
// samples. Where the schedule has a break, the samples are tied to the clock afresh: the device's
// clock never agrees with ours exactly (SDL's disk writer runs several per cent fast), and this keeps
// the difference from building up. And when the device has got ahead of the clock, so that an entry
// arrives for a moment already rendered, the samples wait for it instead of cutting its beginning off.
void SdlSound::fill(std::int16_t* out, std::size_t count) {
  const Nanos now = clock_.now();
  std::lock_guard lock(mutex_);
  if (!anchored_) anchorAt(now - lead_);
  const Nanos windowStart = timeOfSample(samples_, next_sample_);
  // Gone: what has been rendered to its end, and what was never rendered but whose time is long past.
  std::erase_if(tones_, [&](const Pending& p) {
    return p.tone.end <= (p.begun ? windowStart : std::min(windowStart, now - lead_));
  });
  const bool playing = std::any_of(tones_.begin(), tones_.end(), [](const Pending& p) { return p.begun; });
  if (!playing) {
    if (tones_.empty()) {
      anchorAt(now - lead_);
    } else {
      Nanos next = tones_.front().tone.start;
      for (const Pending& p : tones_) next = std::min(next, p.tone.start);
      if (next < windowStart) {
        anchorAt(std::max(next, now - lead_));  // late: wait for it
      } else if (next > rendered_until_) {
        anchorAt(std::min(now - lead_, next));  // after a break
      }
      // otherwise it follows what played without a break and starts exactly at this window
    }
  }

  std::vector<ScheduledTone> tones;
  tones.reserve(tones_.size());
  for (const Pending& p : tones_) tones.push_back(p.tone);
  renderSquareWave(tones, samples_, next_sample_, std::span<std::int16_t>(out, count));

  const std::int64_t end = next_sample_ + static_cast<std::int64_t>(count);
  for (Pending& p : tones_) {
    if (sampleAt(samples_, p.tone.start) < end && sampleAt(samples_, p.tone.end) > next_sample_) {
      p.begun = true;
      rendered_until_ = std::max(rendered_until_, p.tone.end);
    }
  }
  next_sample_ = end;
}

}  // namespace lk
