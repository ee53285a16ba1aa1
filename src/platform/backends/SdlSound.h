// The speaker on the host's sound device, through SDL2's audio subsystem alone (no video). The
// device plays the schedule as a square wave; the schedule itself stays in the Speaker, so the
// program's timing does not depend on whether a device exists.
//
// An open SDL device keeps its thread asking for samples every buffer, silence or not, so the
// device is closed once nothing has sounded for a moment and opened again by the next tone. Opening
// and closing run on a thread of this class; the program thread only hands over the schedule.
#pragma once

#include <memory>
#include <thread>
#include <utility>

#include "platform/Clock.h"
#include "platform/Sound.h"

namespace lk {

class SdlSound : public SoundOut {
 public:
  // With nothing scheduled or sounding for this long, the device is closed. Short, because every
  // second of an open device costs about half a per cent of a core; longer than the pauses inside
  // the program's own sequences of sounds, so that those play on one opening.
  static constexpr Nanos kIdleClose = 750'000'000;
  // After an opening has failed, tones stay silent for this long before the next one tries again.
  static constexpr Nanos kRetryAfter = 3'000'000'000;

  // Opens the default output device. The opening runs on the device thread and is waited for only
  // briefly: nullptr when it has failed by then (no device, no driver); otherwise the device, which
  // takes the schedule at once and plays it as soon as it is open (or stays silent, should the
  // opening still fail). Nothing that SDL or the audio drivers print reaches the terminal.
  static std::unique_ptr<SdlSound> open(const Clock& clock);
  // Closes the device and ends the device thread; a thread still held up inside the audio driver
  // after a second is left to end with the program.
  ~SdlSound() override;

  SdlSound(const SdlSound&) = delete;
  SdlSound& operator=(const SdlSound&) = delete;

  void scheduled(const ScheduledTone& tone) override;
  void silenced(Nanos at) override;

  // Whether the device is open and running at this moment, and whether an opening or a closing is
  // under way.
  bool deviceOpen() const;
  bool deviceChanging() const;

 private:
  class Device;  // the device and what it plays, shared with the device thread

  explicit SdlSound(std::shared_ptr<Device> device) : device_(std::move(device)) {}

  std::shared_ptr<Device> device_;
  std::thread thread_;
};

}  // namespace lk
