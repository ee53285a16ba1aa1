#include "platform/backends/SdlSound.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <span>
#include <system_error>
#include <vector>

#include "platform/SquareWave.h"
#include "platform/backends/SdlLibrary.h"

namespace lk {
namespace {

constexpr int kRate = 48000;
constexpr int kBufferSamples = 512;                 // about 11 ms at 48 kHz
constexpr auto kEndWait = std::chrono::seconds(1);  // what the end may spend on the device
constexpr Nanos kMargin = 5'000'000;                // for a device that asks a little late
// A tone that ended this long before the device could play it is of no use any more: the opening
// was held up (a sound server starting, a driver waiting for its file) or the device stalled.
// Anything younger is played whole, late by as much as the device was.
constexpr Nanos kStaleAfter = 2'000'000'000;
// An open device whose callback has not come for this long may have broken without SDL saying so
// to the callback; the device thread asks SDL.
constexpr Nanos kCallbackOverdue = 250'000'000;
constexpr Nanos kLongAgo = std::numeric_limits<Nanos>::min() / 2;

// The device thread and the threads SDL starts from it (they inherit its mask) take no signal the
// program handles: a resize or an end signal goes to the program's thread, and a write to a pipe
// whose reader has gone (SDL's disk driver, a sound server's socket) fails with EPIPE instead of
// ending the program. Faults stay deliverable.
void blockAsynchronousSignals() {
  sigset_t set;
  sigfillset(&set);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&set, fault);
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// The device thread's care for the descriptors the libraries open: the command interpreter of the
// exit menu must inherit none of them. Descriptor 2 is never touched here: it is the program's error
// log, written by the program's own thread at any moment (a library's complaints go there too).
class Descriptors {
 public:
  // What is open now belongs to the rest of the program and is never touched.
  Descriptors() : before_(openDescriptors()) {}
  Descriptors(const Descriptors&) = delete;
  Descriptors& operator=(const Descriptors&) = delete;

  // SDL's disk and OSS drivers open their files without O_CLOEXEC: every descriptor opened since
  // this thread began is made close-on-exec.
  void closeOnExec() const {
    for (int fd : openDescriptors()) {
      if (fd <= 2 || std::binary_search(before_.begin(), before_.end(), fd)) continue;
      const int flags = ::fcntl(fd, F_GETFD);
      if (flags >= 0 && (flags & FD_CLOEXEC) == 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
  }

 private:
  static std::vector<int> openDescriptors() {
    std::vector<int> out;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return out;
    const int own = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      const int fd = std::atoi(e->d_name);
      if (fd != own) out.push_back(fd);
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
  }

  std::vector<int> before_;
};

void discardLog(void*, int, SDL_LogPriority, const char*) {}

}  // namespace

class SdlSound::Device {
 public:
  Device(const Clock& clock, SdlLoader loader) : clock_(clock), loader_(loader) {}

  void run();
  // True for the first tone: the caller starts the device thread.
  bool scheduled(const ScheduledTone& tone);
  void silenced(Nanos at);
  void threadFailed();
  bool open() const;
  bool changing() const;
  bool silentForGood() const;

  // Asks the thread to close the device and end; true when it has ended within `wait`.
  bool end(std::chrono::milliseconds wait);

 private:
  // Idle (no thread yet) -> Opening -> Open -> Closing -> Closed -> Opening ...; a failed opening
  // goes to Closed until its retry time, a missing library or driver to Unavailable for good.
  enum class State { Idle, Opening, Open, Closing, Closed, Unavailable };

  struct Opened {
    SDL_AudioDeviceID device = 0;
    int rate = kRate;
    int bufferSamples = kBufferSamples;
    bool forGood = false;  // no library, or no driver SDL could start: no later tone tries again
  };
  Opened openDevice(const Descriptors& fds);
  void closeDevice(std::unique_lock<std::mutex>& lock);
  bool reportedBroken();  // with the lock held
  void fill(std::int16_t* out, std::size_t count);
  static void fillCallback(void* self, std::uint8_t* stream, int bytes);
  void anchorAt(Nanos windowStart);

  const Clock& clock_;
  const SdlLoader loader_;
  // Known to the device thread alone, and set before any device opens (the callback reads sdl_).
  const SdlLibrary* sdl_ = nullptr;
  bool audio_ready_ = false;           // SDL's audio subsystem is initialised
  bool audio_started_before_ = false;  // it was, at some opening of this run

  mutable std::mutex mutex_;  // guards everything below: the program thread schedules, the device's thread plays
  std::condition_variable wake_thread_;
  std::condition_variable state_changed_;
  State state_ = State::Idle;
  bool quit_ = false;
  bool ended_ = false;
  bool broken_ = false;              // SDL has given the open device up (a write error, a lost card or server)
  bool check_device_ = false;        // the callback is overdue: the device thread asks SDL
  SDL_AudioDeviceID device_ = 0;     // 0 while none is open
  Nanos opened_at_ = 0;              // when the device started running
  Nanos last_callback_ = 0;          // when the device last asked for samples
  Nanos sounding_until_ = kLongAgo;  // the end of the latest entry scheduled
  Nanos retry_at_ = 0;               // after a failed opening: no new try before this

  struct Pending {
    ScheduledTone tone;
    bool begun = false;  // some of its samples have gone to the device
  };
  std::vector<Pending> tones_;        // scheduled and not yet fully rendered
  std::vector<ScheduledTone> batch_;  // the tones of one buffer, kept to spare the allocation
  SampleClock samples_;               // where the rendered samples stand on the clock
  std::int64_t next_sample_ = 0;      // the first sample of the next buffer
  bool anchored_ = false;             // false until the first buffer of an opening
  Nanos rendered_until_ = kLongAgo;   // the end of the last entry that went to the device
  Nanos lead_ = 0;                    // how far rendering stays behind the clock when on time
  Nanos late_ = 0;                    // how far behind that the samples run now
};

SdlSound::SdlSound(const Clock& clock, SdlLoader loader) : device_(std::make_shared<Device>(clock, loader)) {}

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

void SdlSound::scheduled(const ScheduledTone& tone) {
  if (!device_->scheduled(tone)) return;
  try {
    thread_ = std::thread([device = device_] { device->run(); });
  } catch (const std::system_error&) {
    device_->threadFailed();  // no thread to be had: silent, as without a device
  }
}

void SdlSound::silenced(Nanos at) { device_->silenced(at); }
bool SdlSound::deviceOpen() const { return device_->open(); }
bool SdlSound::deviceChanging() const { return device_->changing(); }
bool SdlSound::silentForGood() const { return device_->silentForGood(); }

bool SdlSound::Device::end(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  quit_ = true;
  wake_thread_.notify_all();
  return state_changed_.wait_for(lock, wait, [&] { return ended_; });
}

void SdlSound::Device::threadFailed() {
  std::lock_guard lock(mutex_);
  state_ = State::Unavailable;
  tones_.clear();
}

SdlSound::Device::Opened SdlSound::Device::openDevice(const Descriptors& fds) {
  Opened o;
  if (sdl_ == nullptr) {
    sdl_ = loader_();
    if (sdl_ == nullptr) {
      o.forGood = true;
      return o;
    }
  }
  if (!audio_ready_) {
    sdl_->logSetOutputFunction(discardLog, nullptr);
    sdl_->setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl_->setHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Leksotron");
    audio_ready_ = sdl_->initSubSystem(SDL_INIT_AUDIO) == 0;
    // No driver at all (none compiled in works here, or SDL_AUDIODRIVER names none): trying again
    // would cost the probing on every tone and find the same. One that started before and fails
    // now (a sound server gone) is tried again after the retry time.
    o.forGood = !audio_ready_ && !audio_started_before_;
    audio_started_before_ = audio_started_before_ || audio_ready_;
  }
  if (audio_ready_) {
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBufferSamples;
    want.callback = fillCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    o.device = sdl_->openAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (o.device != 0) {
      o.rate = have.freq;
      o.bufferSamples = have.samples;
    } else {
      sdl_->quitSubSystem(SDL_INIT_AUDIO);  // nothing to keep it up for until the retry
      audio_ready_ = false;
    }
  }
  fds.closeOnExec();
  return o;
}

// Called with the device open and the lock held; returns with the device closed and the lock held.
void SdlSound::Device::closeDevice(std::unique_lock<std::mutex>& lock) {
  state_ = State::Closing;  // the callback renders silence from here
  anchored_ = false;
  const SDL_AudioDeviceID device = device_;
  lock.unlock();
  sdl_->closeAudioDevice(device);
  // The audio subsystem goes with the device: its drivers keep threads of their own while it is up
  // (ALSA's looks for new cards ten times a second, a sound server's client keeps its connection),
  // and the program must cost nothing while it waits. The next tone starts it again.
  sdl_->quitSubSystem(SDL_INIT_AUDIO);
  audio_ready_ = false;
  lock.lock();
  device_ = 0;
  broken_ = false;
  check_device_ = false;
}

// Whether SDL has given the open device up. Asked with the lock held; SDL's status is a pair of
// flags, read without any lock of SDL's.
bool SdlSound::Device::reportedBroken() {
  if (broken_) return true;
  if (check_device_) {
    check_device_ = false;
    broken_ = sdl_->getAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
  }
  return broken_;
}

// The device thread. SDL is called with the lock released: the device's own thread holds SDL's
// device lock while it asks for samples, and closing a device waits for that thread to end.
void SdlSound::Device::run() {
  blockAsynchronousSignals();
  const Descriptors fds;
  std::unique_lock lock(mutex_);
  while (!quit_) {
    switch (state_) {
      case State::Opening: {
        lock.unlock();
        const Opened o = openDevice(fds);
        lock.lock();
        if (quit_) {
          // The end came while the device opened, and may have given up waiting for this thread:
          // nothing outside the device (the clock) is touched any more.
          device_ = o.device;
          if (o.device != 0) state_ = State::Open;  // closed below
          break;
        }
        const Nanos now = clock_.now();
        if (o.device != 0) {
          device_ = o.device;
          samples_.rate = o.rate;
          // Rendering stays one buffer and a margin behind the clock: the device asks once a buffer,
          // so a tone scheduled "now" is still ahead of the samples already handed to it.
          lead_ = static_cast<Nanos>(o.bufferSamples) * 1'000'000'000 / o.rate + kMargin;
          late_ = 0;
          anchored_ = false;
          rendered_until_ = kLongAgo;
          opened_at_ = now;
          last_callback_ = now;
          state_ = State::Open;
          state_changed_.notify_all();
          lock.unlock();
          sdl_->pauseAudioDevice(o.device, 0);
          lock.lock();
        } else if (o.forGood) {
          state_ = State::Unavailable;
          tones_.clear();
          state_changed_.notify_all();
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
        if (reportedBroken()) {
          // What was scheduled for the broken device goes with it; the next tone opens a new one.
          tones_.clear();
          closeDevice(lock);
          state_ = tones_.empty() ? State::Closed : State::Opening;
          retry_at_ = 0;
          state_changed_.notify_all();
          break;
        }
        const Nanos closeAt = std::max(opened_at_, sounding_until_ + late_) + kIdleClose;
        const Nanos now = clock_.now();
        if (now < closeAt) {
          wake_thread_.wait_for(lock, std::chrono::nanoseconds(closeAt - now));
          break;
        }
        // Everything scheduled so far has ended a while ago, whether the device asked for its
        // samples or not (a sound server may ask late or not at all): none of it is played any
        // more, and none of it opens the device again.
        tones_.clear();
        closeDevice(lock);
        // A tone that came while the device closed opens it again at once.
        state_ = tones_.empty() ? State::Closed : State::Opening;
        state_changed_.notify_all();
        break;
      }
      case State::Idle:     // not seen here: the first tone starts this thread in Opening
      case State::Closing:  // nor this: this thread itself closes
      case State::Closed:
      case State::Unavailable: wake_thread_.wait(lock); break;
    }
  }
  if (state_ == State::Open) closeDevice(lock);
  lock.unlock();
  if (sdl_ != nullptr) {
    // Also after a failed start of the audio subsystem: SDL keeps its hints and log settings.
    sdl_->quit();
  }
  lock.lock();
  ended_ = true;
  state_changed_.notify_all();
}

bool SdlSound::Device::open() const {
  std::lock_guard lock(mutex_);
  return state_ == State::Open && !broken_;
}

bool SdlSound::Device::changing() const {
  std::lock_guard lock(mutex_);
  return state_ == State::Opening || state_ == State::Closing || (state_ == State::Open && broken_);
}

bool SdlSound::Device::silentForGood() const {
  std::lock_guard lock(mutex_);
  return state_ == State::Unavailable;
}

bool SdlSound::Device::scheduled(const ScheduledTone& tone) {
  std::lock_guard lock(mutex_);
  bool startThread = false;
  switch (state_) {
    case State::Unavailable: return false;
    case State::Idle:
      state_ = State::Opening;
      startThread = true;
      break;
    case State::Closed:
      if (clock_.now() < retry_at_) return false;
      state_ = State::Opening;
      wake_thread_.notify_all();
      break;
    case State::Open:
      if (!broken_ && !check_device_ && clock_.now() - last_callback_ > kCallbackOverdue) {
        check_device_ = true;
        wake_thread_.notify_all();
      }
      break;
    case State::Opening:
    case State::Closing: break;
  }
  tones_.push_back(Pending{tone});
  sounding_until_ = std::max(sounding_until_, tone.end);
  return startThread;
}

void SdlSound::Device::silenced(Nanos at) {
  std::lock_guard lock(mutex_);
  // The samples may run behind the clock (the device opened late): what has not been heard yet
  // goes, whatever its place on the clock.
  const Nanos cut = at - late_;
  std::erase_if(tones_, [cut](const Pending& p) { return p.tone.start >= cut; });
  for (Pending& p : tones_) p.tone.end = std::min(p.tone.end, cut);
  rendered_until_ = std::min(rendered_until_, cut);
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
// samples, however late the stretch began. Where the schedule has a break, the samples are tied to
// the clock afresh: the device's clock never agrees with ours exactly (SDL's disk writer runs
// several per cent fast), and a stretch that began late (the device was still opening, a buffer was
// asked for late) catches up in the silence. A tone the samples come to late (it arrived for a moment
// already rendered, or while the device opened) is played from its start all the same.
void SdlSound::Device::fill(std::int16_t* out, std::size_t count) {
  std::lock_guard lock(mutex_);
  if (state_ != State::Open || broken_) {  // closing: silence to the end
    std::fill_n(out, count, std::int16_t{0});
    return;
  }
  const Nanos now = clock_.now();
  last_callback_ = now;
  if (sdl_->getAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) {
    // SDL has given the device up and only keeps the callback going: the device thread closes it.
    broken_ = true;
    wake_thread_.notify_all();
    std::fill_n(out, count, std::int16_t{0});
    return;
  }
  const Nanos due = now - lead_;  // where the samples stand when on time
  if (!anchored_) anchorAt(due);
  Nanos windowStart = timeOfSample(samples_, next_sample_);
  // Gone: what has been rendered to its end, and what is too old to be of use.
  const Nanos staleBefore = due - kStaleAfter;
  std::erase_if(tones_,
                [&](const Pending& p) { return (p.begun && p.tone.end <= windowStart) || p.tone.end <= staleBefore; });
  const bool playing = std::any_of(tones_.begin(), tones_.end(), [](const Pending& p) { return p.begun; });
  if (!playing) {
    if (tones_.empty()) {
      anchorAt(due);
      late_ = 0;
      std::fill_n(out, count, std::int16_t{0});
      next_sample_ = static_cast<std::int64_t>(count);
      return;
    }
    Nanos next = tones_.front().tone.start;
    for (const Pending& p : tones_) next = std::min(next, p.tone.start);
    // Unless it follows what has just played without a break, and its first sample is still to
    // come, the next tone starts a new stretch: on time when it lies ahead, at once and whole when
    // its time has come already. (Samples, not nanoseconds: a boundary between two entries falls
    // between two sample times.)
    if (next > rendered_until_ || sampleAt(samples_, next) < next_sample_) {
      anchorAt(std::min(due, next));
      windowStart = samples_.origin;
    }
  }
  late_ = std::max<Nanos>(0, due - windowStart);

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
