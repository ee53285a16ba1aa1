// The speaker on the host's sound device, through SDL2's audio subsystem alone (no video). The
// device plays the schedule as a square wave; the schedule itself stays in the Speaker, so the
// program's timing does not depend on whether a device exists, opens late or breaks.
//
// Nothing happens before the first tone: then a thread of this class loads SDL2, opens the device
// and plays. An open SDL device keeps its own thread asking for samples every buffer, silence or
// not, and its drivers keep threads of their own while the audio subsystem is up, so the device is
// closed and the subsystem shut down once the schedule has played out; the next tone brings both back.
// Every SDL call runs on this class's thread; the program thread only hands over the schedule and
// never waits for the library, the driver or the device.
#pragma once

#include <memory>
#include <thread>

#include "platform/Clock.h"
#include "platform/Sound.h"

namespace lk {

// The functions of SDL2 the device uses (platform/backends/SdlLibrary.h), and how the device gets
// them when the first tone is due: the library itself, or a stand-in of a test.
struct SdlLibrary;
const SdlLibrary* loadSdlLibrary();
using SdlLoader = const SdlLibrary* (*)();

class SdlSound : public SoundOut {
 public:
  // The device stays open this long after the last tone has sounded: time for the driver's own
  // buffers to play out, and for the next click of a user moving through a menu to find it still
  // open. About what an opening and a closing cost (some forty system calls, a thread) against what
  // an open device costs meanwhile (its thread asks for samples 94 times a second).
  static constexpr Nanos kIdleClose = 300'000'000;
  // After an opening of the device has failed, tones stay silent for this long before the next one
  // tries again. Without the library, or without a driver SDL can start, they stay silent for good.
  static constexpr Nanos kRetryAfter = 3'000'000'000;

  // Loads nothing and opens nothing yet. `loader` gives the library when the first tone is due.
  explicit SdlSound(const Clock& clock, SdlLoader loader = &loadSdlLibrary);
  // Closes the device and ends the device thread; a thread still held up inside the audio driver
  // after a second is left to end with the program.
  ~SdlSound() override;

  SdlSound(const SdlSound&) = delete;
  SdlSound& operator=(const SdlSound&) = delete;

  void scheduled(const ScheduledTone& tone) override;
  void silenced(Nanos at) override;

  // Whether the device is open and running at this moment; whether an opening or a closing is
  // under way; whether sound is off for the rest of the run (no library, no driver, no thread).
  bool deviceOpen() const;
  bool deviceChanging() const;
  bool silentForGood() const;

 private:
  class Device;  // the device and what it plays, shared with the device thread

  std::shared_ptr<Device> device_;
  std::thread thread_;
};

}  // namespace lk
