// The real trainer in a pseudo-terminal, run in a folder of its own that a test fills with data
// files; its raw output is kept (VtHarness::rawOutput).
#pragma once

#include <chrono>
#include <string>

#include "harness/TrainerRig.h"
#include "harness/VtHarness.h"

namespace lk::reliability {

using e2e::VtHarness;

// How long a step may take in these tests.
inline constexpr std::chrono::milliseconds kWait{8000};
inline constexpr std::chrono::milliseconds kQuiet{200};

class TrainerInTerminal : public e2e::TrainerRig {
 protected:
  using TrainerRig::TrainerRig;

  bool inMainMenu() const { return mainMenuFrameShown() && vt_->text(13, 27, 33) != "Wyjście"; }
  // Starts the trainer and takes it past the title to the main menu.
  VtHarness& start() {
    startTrainer({{"SHELL", "/bin/sh"}, {"HOME", dir_}});
    return passTitle([&] { return inMainMenu(); }, {.timeout = kWait, .quiet = kQuiet});
  }
};

}  // namespace lk::reliability
