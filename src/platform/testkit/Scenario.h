// A scenario test drives the program's real screens against test backends: scripted keys, the test
// clock, recorded tones, a test shell and a real temporary directory for the data files.
//
//   Scenario s;
//   s.start(runSomething);
//   s.press(keys::End);            // waits until the program waits for a key again
//   EXPECT_EQ(s.text(4, 54, 64), "Dopisywanie");
#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Control.h"
#include "platform/FileSystem.h"
#include "platform/Pc.h"
#include "platform/testkit/MemoryJournal.h"
#include "platform/testkit/RecordingSound.h"
#include "platform/testkit/TestClock.h"
#include "platform/testkit/TestShell.h"
#include "platform/testkit/TestTerminal.h"

namespace lk {

class Scenario {
 public:
  using Program = std::function<EndProgram(Pc&)>;
  // The result of a program run on its own (not under the top-level loop) that ended in a clean restart.
  static constexpr int kRestarted = -1001;

  // `fs` replaces the real file system of the temporary directory (a fault-injecting one, say); it
  // must work on dir().
  explicit Scenario(std::function<std::unique_ptr<FileSystem>(const std::filesystem::path&)> fs = nullptr);
  ~Scenario();
  Scenario(const Scenario&) = delete;
  Scenario& operator=(const Scenario&) = delete;

  // Starts the program on its own thread and waits until it first waits for a key (or ends).
  void start(Program program);
  // Each press waits until the program is idle again.
  void press(Key key);
  void press(std::initializer_list<Key> keys);
  // Keys that arrive together (a paste, or typing faster than the screen takes keys), then waits
  // until the program is idle again.
  void paste(const std::vector<Key>& keys);
  // Types UTF-8 text as character keys (Polish letters as their codes).
  void type(std::string_view utf8);

  const Screen& screen() const { return pc_->screen; }
  // A row range as shown (UTF-8, code 0 as a blank).
  std::string text(int row, int c1, int c2) const { return pc_->screen.glyphs(row, c1, c2); }
  const Cell& cell(int row, int col) const { return pc_->screen.cell(row, col); }
  // True when every cell of the range has these colours (background 0..7; a blinking foreground 16..31).
  bool coloured(int row, int c1, int c2, int fg, int bg) const;

  // Tones (pauses left out) placed in the speaker's schedule since the last clearTones.
  std::vector<ScheduledTone> tones() const;
  RecordingSound& sound() { return sound_; }
  std::vector<double> frequencies() const;
  void clearTones();

  const std::filesystem::path& dir() const { return dir_; }
  void writeFile(const std::string& name, std::string_view bytes) const;
  std::string readFile(const std::string& name) const;
  bool exists(const std::string& name) const;

  bool ended() const { return terminal_.ended(); }
  // How the program ended (only after ended()).
  const EndProgram& result() const { return *result_; }
  Nanos now() const { return clock_.now(); }
  void advance(Nanos d) { clock_.advanceBy(d); }

  Pc& pc() { return *pc_; }
  TestShell& shell() { return shell_; }
  TestTerminal& terminal() { return terminal_; }
  // The rows of the results journal, unless the test gave the Pc another journal.
  MemoryJournal& journal() { return journal_; }

 private:
  void waitIdle();
  std::filesystem::path dir_;
  TestClock clock_;
  TestTerminal terminal_{clock_};
  RecordingSound sound_;
  TestShell shell_;
  MemoryJournal journal_;
  std::unique_ptr<FileSystem> fs_;
  std::unique_ptr<Pc> pc_;
  std::optional<EndProgram> result_;
  std::thread thread_;
  std::size_t tone_mark_ = 0;
};

}  // namespace lk
