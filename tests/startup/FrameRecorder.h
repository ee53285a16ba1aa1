// A scenario stops only where the program waits for a key; what a timed pause shows (the pressed
// title box, a message that goes by itself) is gone by then. This run keeps each different screen the
// terminal is asked to show, with the moment it was first shown, and runs the program on the test's
// own thread against the scripted terminal: keys are handed over at the key waits, and a key marked
// `during` in the middle of a pause.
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
#include "platform/backends/PosixFileSystem.h"
#include "platform/testkit/RecordingSound.h"
#include "platform/testkit/ScriptedTerminal.h"
#include "platform/testkit/TestClock.h"
#include "platform/testkit/TestShell.h"

namespace lk {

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
  ScriptedTerminal terminal{clock, {}, ScriptedTerminal::Keep::ChangedScreen};
  RecordingSound sound;
  TestShell shell;
  std::filesystem::path dir;
  PosixFileSystem files;
  Pc pc;
};

}  // namespace lk
