// A scenario stops only where the program waits for a key; what a timed pause shows (the pressed
// title box, a message that goes by itself) is gone by then. This run keeps every frame the terminal
// is asked to show, with the moment it was shown, and runs the program on the test's own thread:
// keys are handed over at the key waits from a script, and a key can arrive in the middle of a pause.
#pragma once

#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/Program.h"
#include "platform/Control.h"
#include "platform/Pc.h"
#include "platform/Terminal.h"
#include "platform/backends/PosixFileSystem.h"
#include "platform/testkit/RecordingSound.h"
#include "platform/testkit/TestClock.h"
#include "platform/testkit/TestShell.h"

namespace lk {

class FrameTerminal : public Terminal {
 public:
  // How a run ends when the program waits for a key and the script has none left.
  static constexpr int kOutOfKeys = -2000;

  struct Frame {
    Nanos at;
    Screen screen;
  };

  explicit FrameTerminal(TestClock& clock) : clock_(clock) {}

  std::vector<Frame> frames;     // each different screen once, when it was first shown
  std::deque<Key> atKeyWaits;    // one for each wait without a deadline
  std::deque<Key> duringPauses;  // one arrives at the start of each wait with a deadline

  void present(const Screen& s) override {
    if (frames.empty() || s.revision() != revision_) frames.push_back({clock_.now(), s});
    revision_ = s.revision();
  }
  std::optional<Key> waitInput(Nanos deadline) override {
    if (deadline == kPoll) return std::nullopt;
    if (deadline == kForever) {
      if (atKeyWaits.empty()) throw EndProgram{kOutOfKeys, {}};
      return take(atKeyWaits);
    }
    if (!duringPauses.empty()) return take(duringPauses);
    clock_.advanceTo(deadline);
    return std::nullopt;
  }
  void waitWithoutKeys(Nanos deadline) override { clock_.advanceTo(deadline); }
  void suspend() override {}
  void resume() override {}

 private:
  static Key take(std::deque<Key>& keys) {
    Key k = keys.front();
    keys.pop_front();
    return k;
  }
  TestClock& clock_;
  std::uint64_t revision_ = 0;
};

// The PC of such a run, with its data files in a temporary directory.
struct FrameRun {
  FrameRun() : dir(makeDirectory()), files(dir.string()), pc(terminal, clock, &sound, files, shell) {}
  ~FrameRun() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  FrameRun(const FrameRun&) = delete;
  FrameRun& operator=(const FrameRun&) = delete;

  void writeFile(const std::string& name, std::string_view bytes) const {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  EndProgram run(const Destinations& go) { return runProgram(pc, go); }

  static std::filesystem::path makeDirectory() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "lk-frames-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary directory");
    return tmpl;
  }

  TestClock clock;
  FrameTerminal terminal{clock};
  RecordingSound sound;
  TestShell shell;
  std::filesystem::path dir;
  PosixFileSystem files;
  Pc pc;
};

}  // namespace lk
