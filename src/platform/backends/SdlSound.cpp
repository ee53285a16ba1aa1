#include "platform/backends/SdlSound.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <span>
#include <vector>

#include "platform/SquareWave.h"

namespace lk {
namespace {

constexpr int kRate = 48000;
constexpr int kBufferSamples = 512;                         // about 11 ms at 48 kHz
constexpr auto kOpenWait = std::chrono::milliseconds(150);  // what start-up may spend on the device
constexpr auto kEndWait = std::chrono::seconds(1);          // what the end may spend on it
constexpr Nanos kMargin = 5'000'000;                        // for a device that asks a little late
// A tone the device comes to late still sounds from its start, as long as it is not older than this:
// after an opening, what was scheduled while the device opened; otherwise a tone that a late buffer
// would have cut.
constexpr Nanos kKeepWhileOpening = 1'000'000'000;
constexpr Nanos kLateAtMost = 100'000'000;
constexpr Nanos kLongAgo = std::numeric_limits<Nanos>::min();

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
// watcher is joined). That is left to the device thread, joined at the end of the program.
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

class SdlSound::Device {
 public:
  explicit Device(const Clock& clock) : clock_(clock) {}

  void run();
  void scheduled(const ScheduledTone& tone);
  void silenced(Nanos at);
  bool open() const;
  bool changing() const;

  // Waits until the first opening has succeeded or failed, or `wait` is over: false when it has
  // failed. True hands the device out, and from then on a failure leaves it closed for a while.
  bool firstOpening(std::chrono::milliseconds wait);
  // Asks the thread to close the device and end; true when it has ended within `wait`.
  bool end(std::chrono::milliseconds wait);

 private:
  // Opening -> Open -> Closing -> Closed -> Opening ...; a failed opening goes to Closed, or to
  // Failed before the device has been handed out.
  enum class State { Opening, Open, Closing, Closed, Failed };

  SDL_AudioDeviceID openDevice(int& rate, int& bufferSamples);
  void fill(std::int16_t* out, std::size_t count);
  static void fillCallback(void* self, std::uint8_t* stream, int bytes);
  void anchorAt(Nanos windowStart);

  const Clock& clock_;
  bool audio_ready_ = false;  // SDL's audio subsystem is initialised; known to the thread alone

  mutable std::mutex mutex_;  // guards everything below: the program thread schedules, the device's thread plays
  std::condition_variable wake_thread_;
  std::condition_variable state_changed_;
  State state_ = State::Opening;
  bool handed_out_ = false;
  bool quit_ = false;
  bool ended_ = false;
  SDL_AudioDeviceID device_ = 0;  // 0 while none is open
  Nanos opened_at_ = 0;           // when the device started running
  Nanos sounding_until_ = 0;      // the end of the latest entry scheduled
  Nanos retry_at_ = 0;            // after a failed opening: no new try before this

  struct Pending {
    ScheduledTone tone;
    bool begun = false;  // some of its samples have gone to the device
  };
  std::vector<Pending> tones_;        // scheduled and not yet fully rendered
  std::vector<ScheduledTone> batch_;  // the tones of one buffer, kept to spare the allocation
  SampleClock samples_;               // where the rendered samples stand on the clock
  std::int64_t next_sample_ = 0;      // the first sample of the next buffer
  bool anchored_ = false;             // false until the first buffer of an opening
  Nanos rendered_until_ = 0;          // the end of the last entry that went to the device
  Nanos lead_ = 0;                    // how far rendering stays behind the clock
};

std::unique_ptr<SdlSound> SdlSound::open(const Clock& clock) {
  auto device = std::make_shared<Device>(clock);
  std::unique_ptr<SdlSound> sound(new SdlSound(device));
  sound->thread_ = std::thread([device] { device->run(); });
  if (device->firstOpening(kOpenWait)) return sound;
  // The thread shuts SDL down on its own.
  leftover().take(std::move(sound->thread_));
  return nullptr;
}

SdlSound::~SdlSound() {
  if (!thread_.joinable()) return;
  if (device_->end(kEndWait)) {
    thread_.join();
  } else {
    // Held up in the audio driver: the thread keeps its share of the device and ends, if ever, on
    // its own.
    thread_.detach();
  }
}

void SdlSound::scheduled(const ScheduledTone& tone) { device_->scheduled(tone); }
void SdlSound::silenced(Nanos at) { device_->silenced(at); }
bool SdlSound::deviceOpen() const { return device_->open(); }
bool SdlSound::deviceChanging() const { return device_->changing(); }

bool SdlSound::Device::firstOpening(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  state_changed_.wait_for(lock, wait, [&] { return state_ != State::Opening; });
  if (state_ == State::Failed) return false;
  handed_out_ = true;
  return true;
}

bool SdlSound::Device::end(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  quit_ = true;
  wake_thread_.notify_all();
  return state_changed_.wait_for(lock, wait, [&] { return ended_; });
}

SDL_AudioDeviceID SdlSound::Device::openDevice(int& rate, int& bufferSamples) {
  StderrMuted mute;
  if (!audio_ready_) {
    SDL_LogSetOutputFunction(discardLog, nullptr);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Leksotron");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    audio_ready_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = fillCallback;
  want.userdata = this;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device != 0) {
    rate = have.freq;
    bufferSamples = have.samples;
  }
  return device;
}

// The device thread. SDL is called with the lock released: the device's own thread holds SDL's
// device lock while it asks for samples, and closing a device waits for that thread to end.
void SdlSound::Device::run() {
  std::unique_lock lock(mutex_);
  while (!quit_) {
    switch (state_) {
      case State::Opening: {
        lock.unlock();
        int rate = kRate, bufferSamples = kBufferSamples;
        const SDL_AudioDeviceID device = openDevice(rate, bufferSamples);
        lock.lock();
        if (quit_) {
          device_ = device;  // closed below
          break;
        }
        const Nanos now = clock_.now();
        if (device != 0) {
          device_ = device;
          samples_.rate = rate;
          // Rendering stays one buffer and a margin behind the clock: the device asks once a buffer,
          // so a tone scheduled "now" is still ahead of the samples already handed to it.
          lead_ = static_cast<Nanos>(bufferSamples) * 1'000'000'000 / rate + kMargin;
          anchored_ = false;
          rendered_until_ = kLongAgo;
          opened_at_ = now;
          state_ = State::Open;
          state_changed_.notify_all();
          lock.unlock();
          SDL_PauseAudioDevice(device, 0);
          lock.lock();
        } else if (!handed_out_) {
          state_ = State::Failed;
          tones_.clear();
          state_changed_.notify_all();
          quit_ = true;  // nobody else is going to use it
        } else {
          // Silent for a while; a tone after that tries again.
          tones_.clear();
          retry_at_ = now + kRetryAfter;
          state_ = State::Closed;
          state_changed_.notify_all();
        }
        break;
      }
      case State::Open: {
        const Nanos closeAt = std::max(opened_at_, sounding_until_) + kIdleClose;
        const Nanos now = clock_.now();
        if (now < closeAt) {
          wake_thread_.wait_for(lock, std::chrono::nanoseconds(closeAt - now));
          break;
        }
        state_ = State::Closing;  // the device's last buffers are silence
        anchored_ = false;
        const SDL_AudioDeviceID device = device_;
        lock.unlock();
        {
          StderrMuted mute;
          SDL_CloseAudioDevice(device);
        }
        lock.lock();
        device_ = 0;
        // A tone that came while the device closed opens it again at once.
        state_ = tones_.empty() ? State::Closed : State::Opening;
        state_changed_.notify_all();
        break;
      }
      case State::Closing:  // not seen here: this thread itself closes
      case State::Closed:
      case State::Failed:
        wake_thread_.wait(lock);
        break;
    }
  }
  const SDL_AudioDeviceID device = device_;
  device_ = 0;
  if (state_ != State::Failed) state_ = State::Closing;  // the callback renders silence from here
  lock.unlock();
  {
    StderrMuted mute;
    if (device != 0) SDL_CloseAudioDevice(device);
    if (audio_ready_) SDL_Quit();
  }
  lock.lock();
  ended_ = true;
  state_changed_.notify_all();
}

bool SdlSound::Device::open() const {
  std::lock_guard lock(mutex_);
  return state_ == State::Open;
}

bool SdlSound::Device::changing() const {
  std::lock_guard lock(mutex_);
  return state_ == State::Opening || state_ == State::Closing;
}

void SdlSound::Device::scheduled(const ScheduledTone& tone) {
  std::lock_guard lock(mutex_);
  if (state_ == State::Failed) return;
  if (state_ == State::Closed) {
    if (clock_.now() < retry_at_) return;
    state_ = State::Opening;
    wake_thread_.notify_all();
  }
  if (!anchored_) {
    // Nothing plays yet: keep only what may still be heard once the device runs.
    Nanos keepFrom = tone.start - kKeepWhileOpening;
    std::erase_if(tones_, [keepFrom](const Pending& p) { return p.tone.end < keepFrom; });
  }
  tones_.push_back(Pending{tone});
  sounding_until_ = std::max(sounding_until_, tone.end);
}

void SdlSound::Device::silenced(Nanos at) {
  std::lock_guard lock(mutex_);
  std::erase_if(tones_, [at](const Pending& p) { return p.tone.start >= at; });
  for (Pending& p : tones_) p.tone.end = std::min(p.tone.end, at);
  rendered_until_ = std::min(rendered_until_, at);
  sounding_until_ = std::min(sounding_until_, at);
}

void SdlSound::Device::fillCallback(void* self, std::uint8_t* stream, int bytes) {
  // The device was opened for signed 16-bit mono samples; SDL converts for the hardware.
  static_cast<Device*>(self)->fill(reinterpret_cast<std::int16_t*>(stream),
                                   static_cast<std::size_t>(bytes) / sizeof(std::int16_t));
}

void SdlSound::Device::anchorAt(Nanos windowStart) {
  samples_.origin = windowStart;
  next_sample_ = 0;
  anchored_ = true;
}

// The samples follow the schedule exactly while it runs without a break, so every entry lasts its
// samples. Where the schedule has a break, the samples are tied to the clock afresh: the device's
// clock never agrees with ours exactly (SDL's disk writer runs several per cent fast), and this keeps
// the difference from building up. And when an entry arrives for a moment already rendered (the
// device has got ahead of the clock), or the device comes to it late (a buffer asked for late, the
// first buffer after an opening), the samples wait for it instead of cutting its beginning off.
void SdlSound::Device::fill(std::int16_t* out, std::size_t count) {
  const Nanos now = clock_.now();
  std::lock_guard lock(mutex_);
  if (state_ != State::Open) {  // closing: silence to the end
    std::fill_n(out, count, std::int16_t{0});
    return;
  }
  const Nanos due = now - lead_;  // where the samples stand when on time
  const Nanos lateLimit = due - (anchored_ ? kLateAtMost : kKeepWhileOpening);
  if (!anchored_) anchorAt(due);
  const Nanos windowStart = timeOfSample(samples_, next_sample_);
  // Gone: what has been rendered to its end, and what was never rendered but whose time is long past.
  std::erase_if(tones_, [&](const Pending& p) {
    return p.tone.end <= (p.begun ? windowStart : std::min(windowStart, lateLimit));
  });
  const bool playing = std::any_of(tones_.begin(), tones_.end(), [](const Pending& p) { return p.begun; });
  if (!playing) {
    if (tones_.empty()) {
      anchorAt(due);
      std::fill_n(out, count, std::int16_t{0});
      next_sample_ = static_cast<std::int64_t>(count);
      return;
    }
    Nanos next = tones_.front().tone.start;
    for (const Pending& p : tones_) next = std::min(next, p.tone.start);
    if (next < windowStart) {
      anchorAt(std::max(next, lateLimit));  // late: wait for it
    } else if (next > rendered_until_) {
      anchorAt(std::min(due, next));  // after a break
    }
    // otherwise it follows what played without a break and starts exactly at this window
  }

  batch_.clear();
  for (const Pending& p : tones_) batch_.push_back(p.tone);
  renderSquareWave(batch_, samples_, next_sample_, std::span<std::int16_t>(out, count));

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
