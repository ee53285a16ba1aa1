// The speaker on the host's sound device, through SDL2's audio subsystem alone (no video). The
// device plays the schedule as a square wave; the schedule itself stays in the Speaker, so the
// program's timing does not depend on whether a device exists.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Sound.h"
#include "platform/SquareWave.h"

namespace lk {

class SdlSound : public SoundOut {
 public:
  // Opens the default output device. The opening runs on a thread of its own and is waited for
  // only briefly: nullptr when it has failed by then (no device, no driver); otherwise the device,
  // which takes the schedule at once and plays it as soon as it is open (or stays silent, should the
  // opening still fail). Nothing that SDL or the audio drivers print reaches the terminal.
  static std::unique_ptr<SdlSound> open(const Clock& clock);
  ~SdlSound() override;

  SdlSound(const SdlSound&) = delete;
  SdlSound& operator=(const SdlSound&) = delete;

  void scheduled(const ScheduledTone& tone) override;
  void silenced(Nanos at) override;

 private:
  enum class State { Opening, Open, Failed };

  explicit SdlSound(const Clock& clock) : clock_(clock) {}
  void openDevice();
  void fill(std::int16_t* out, std::size_t count);
  static void fillCallback(void* self, std::uint8_t* stream, int bytes);

  const Clock& clock_;
  std::thread opener_;
  std::uint32_t device_ = 0;  // SDL_AudioDeviceID; 0 while none is open

  std::mutex mutex_;  // guards everything below: the program thread schedules, the device's thread plays
  std::condition_variable state_changed_;
  State state_ = State::Opening;
  struct Pending {
    ScheduledTone tone;
    bool begun = false;  // some of its samples have gone to the device
  };
  void anchorAt(Nanos windowStart);

  std::vector<Pending> tones_;    // scheduled and not yet fully rendered
  SampleClock samples_;           // where the rendered samples stand on the clock
  std::int64_t next_sample_ = 0;  // the first sample of the next buffer
  bool anchored_ = false;
  Nanos rendered_until_ = 0;  // the end of the last entry that went to the device
  Nanos lead_ = 0;            // how far rendering stays behind the clock
};

}  // namespace lk
